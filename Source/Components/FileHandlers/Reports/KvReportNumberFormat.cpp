/*
 * Formats report numbers through fmt, whose plain format specifications ignore the locale, and
 * sample counts through the shared time converter.
 */
#include "Components/FileHandlers/Reports/KvReportNumberFormat.h"

#include "Infrastructure/Common/KvStringConverter.h"
#include "Utilities/KvUtf8Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KV::FileHandling
{
juce::String KvReportNumberFormat::fixed(double value, int decimals)
{
    return KV::Util::KvUtf8Text::toText(fmt::format("{:.{}f}", value, decimals));
}

juce::String KvReportNumberFormat::general(double value)
{
    return KV::Util::KvUtf8Text::toText(fmt::format("{:g}", value));
}

juce::String KvReportNumberFormat::nearestWhole(double value)
{
    // nearbyint rounds to even in the default rounding mode; + 0.0 turns -0 into 0.
    return KV::Util::KvUtf8Text::toText(fmt::format("{:.0f}", std::nearbyint(value) + 0.0));
}

juce::String KvReportNumberFormat::signedLevel(double value)
{
    // The sign follows the unrounded value: 0.04 gives "+0.0", while 0 gives "0.0".
    return (value > 0.0 ? "+" : "") + fixed(value, 1);
}

juce::String KvReportNumberFormat::sampleTime(std::int64_t samples)
{
    // The converter takes an int, so the count is limited first: 3000000000 becomes 2147483647
    // instead of a wrapped number.
    const auto clamped = std::clamp<std::int64_t>(samples, 0, std::numeric_limits<int>::max());
    return KV::Util::KvStringConverter::samplesToTimeString(static_cast<int>(clamped), false);
}
} // namespace KV::FileHandling
