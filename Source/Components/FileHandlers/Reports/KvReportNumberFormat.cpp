#include "Components/FileHandlers/Reports/KvReportNumberFormat.h"

#include "Utilities/KvStringConverter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KV::FileHandling
{
namespace
{
juce::String fromStd(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace

juce::String KvReportNumberFormat::fixed(double value, int decimals)
{
    return fromStd(fmt::format("{:.{}f}", value, decimals));
}

juce::String KvReportNumberFormat::general(double value)
{
    return fromStd(fmt::format("{:g}", value));
}

juce::String KvReportNumberFormat::nearestWhole(double value)
{
    // nearbyint rounds to even in the default rounding mode; + 0.0 turns -0 into 0.
    return fromStd(fmt::format("{:.0f}", std::nearbyint(value) + 0.0));
}

juce::String KvReportNumberFormat::signedLevel(double value)
{
    return (value > 0.0 ? "+" : "") + fixed(value, 1);
}

juce::String KvReportNumberFormat::sampleTime(std::int64_t samples)
{
    const auto clamped = std::clamp<std::int64_t>(samples, 0, std::numeric_limits<int>::max());
    return KV::Util::KvStringConverter::samplesToTimeString(static_cast<int>(clamped), false);
}
} // namespace KV::FileHandling
