#pragma once

#include "Utilities/KvEnumNames.h"

#include <JuceHeader.h>

#include <cstdint>

namespace KV::Util
{
#define KV_UTF8_CHARACTER_LIST(X)                                                                                      \
    X(Undefined, 0) X(EnDash, 1) X(EmDash, 2) X(MiddleDot, 3) X(Micrometer, 4) X(CopyMark, 5) X(NarrowNoBreakSpace, 6) \
        X(Ellipsis, 7)
KV_ENUM_CLASS(UTF8Character, std::int32_t, KV_UTF8_CHARACTER_LIST)

// Numbers to the texts the user sees and back. Times are in samples at the
// project sample rate.
class KvStringConverter
{
public:
    // "mm:ss" or "mm:ss.mmm"; minutes have at least two digits.
    static juce::String samplesToTimeString(int samples, bool withoutMilliseconds);
    // "s", "m:s", "s.f" or "m:s.f" to samples; unreadable text gives 0.
    static int parseTimecode(const juce::String& text);
    // major * 100 + minor * 10 + patch; 0 (and a warning) for fewer than three parts.
    static int versionStringToNumber(const juce::String& version);
    static juce::String getUnitDisplayName(const juce::String& unitKey);
    static juce::String getMemorySizeString(juce::uint64 bytes);
    static juce::String getUTF8Character(UTF8Character character);
};
} // namespace KV::Util
