/*
 * Converts between numbers and the texts shown to the user. No function keeps state, but both time
 * conversions ask KvSampleRateHandler for the rate on each call, so the same text gives another
 * position once the rate differs. Symbols outside ASCII pass through the local utf8 helper. Input
 * that cannot be used leads to a plain fallback such as 0, the unchanged key or an empty string,
 * not to an exception raised here.
 */
#include "Infrastructure/Common/KvStringConverter.h"

#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <array>
#include <limits>

namespace KV::Util
{
namespace
{
// JUCE takes a bare char pointer as ASCII, so multi-byte symbols have to be marked as UTF-8 here
// to come out right.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}
} // namespace

juce::String KvStringConverter::samplesToTimeString(int samples, bool withoutMilliseconds)
{
    const double sample_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    // A negative position is shown as zero. At 48000 Hz, 3000000 samples are 62.5 seconds, which
    // gives "01:02.500".
    const double seconds = static_cast<double>(std::max(samples, 0)) / sample_rate;
    const int whole = static_cast<int>(seconds);
    const int minutes = whole / 60;
    const int secs = whole % 60;

    juce::String text;
    // Below 600 seconds the minutes have a single digit and need the leading zero.
    if (whole < 600)
        text << "0";
    text << minutes << (secs < 10 ? ":0" : ":") << secs;

    if (!withoutMilliseconds)
    {
        // What remains after whole minutes and seconds: 62500 - 2000 - 60000 = 500. The cast cuts
        // off instead of rounding up.
        const int ms = static_cast<int>(seconds * 1000.0 - secs * 1000.0 - minutes * 60000.0);
        text << (ms < 10 ? ".00" : (ms < 100 ? ".0" : ".")) << ms;
    }
    return text;
}

int KvStringConverter::parseTimecode(const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens(text, ":.", "");
    tokens.removeEmptyStrings();

    double fraction = 0.0;
    int seconds = 0;
    int minutes = 0;
    switch (tokens.size())
    {
    case 1:
        seconds = tokens[0].getIntValue();
        break;
    case 2:
        // Two fields can mean two things, and the colon decides: "1:30" is 90 seconds, "1.5" is
        // one and a half.
        if (text.containsChar(':'))
        {
            minutes = tokens[0].getIntValue();
            seconds = tokens[1].getIntValue();
        }
        else
        {
            seconds = tokens[0].getIntValue();
            fraction = text.getDoubleValue() - text.getIntValue();
        }
        break;
    case 3:
        minutes = tokens[0].getIntValue();
        seconds = tokens[1].getIntValue();
        // The digits are read as decimals behind a point, so "5" means 0.5 and "05" means 0.05.
        fraction = ("1." + tokens[2]).getDoubleValue() - 1.0;
        break;
    default:
        break;
    }
    const double sample_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    // Worked out in double and kept within int: a typed "9999:00" must not
    // wrap to an arbitrary position, nor a negative field count backwards.
    const double samples = sample_rate * (fraction + seconds + minutes * 60.0);
    // Written as a negated comparison so that a NaN also ends up as 0.
    if (!(samples > 0.0))
        return 0;
    return juce::roundToInt(std::min(samples, static_cast<double>(std::numeric_limits<int>::max())));
}

int KvStringConverter::versionStringToNumber(const juce::String& version)
{
    const auto parts = juce::StringArray::fromTokens(version, ".", "");
    if (parts.size() < 3)
    {
        KV_LOG(Warning, General, "(" << "versionStringToNumber" << "):" << "Version Number Parsing error");
        return 0;
    }
    // "2.3.1" becomes 200 + 30 + 1 = 231; parts after the third are ignored.
    return parts[0].getIntValue() * 100 + parts[1].getIntValue() * 10 + parts[2].getIntValue();
}

juce::String KvStringConverter::getUnitDisplayName(const juce::String& unitKey)
{
    struct UnitName
    {
        const char* key;
        const char* text;
    };
    static constexpr std::array<UnitName, 8> names{{
        {"cmps", "cm/s"},
        {"lpmm", "mm\u207B\u00B9"},
        {"um", "\u00B5m"},
        {"pdB", "dB"},
        {"in", "in"},
        {"in_64", "\u215F\u2086\u2084\u2033"},
        {"in_8", "\u215B\u2033"},
        {"Q", ""},
    }};
    for (const auto& name : names)
        if (unitKey == name.key)
            return utf8(name.text);
    // A key that is not in the table is shown as it stands, whereas "Q" is listed and yields an
    // empty text.
    return unitKey;
}

juce::String KvStringConverter::getMemorySizeString(juce::uint64 bytes)
{
    long double size = static_cast<long double>(bytes) / 1024.0L;
    if (size < 1.0L)
        return "Zero";

    static constexpr std::array<const char*, 4> units{"kB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    // The comparison is strict, so exactly 1024 of a unit stays in it: 1048576 bytes read "1024
    // kB".
    while (size > 1024.0L)
    {
        size /= 1024.0L;
        ++unit;
    }
    // Past the last unit the name stays empty instead of reading beyond the list.
    const juce::String unit_name = unit < units.size() ? juce::String(units[unit]) : juce::String();
    // Up to 10 one decimal is kept, above that whole numbers: 1536 bytes give "1.5 kB", 20000
    // bytes give "20 kB".
    const juce::String number = size > 10.0L ? juce::String(static_cast<juce::int64>(std::llround(size)))
                                             : juce::String(static_cast<double>(size), 1);
    return number + " " + unit_name;
}

juce::String KvStringConverter::getUTF8Character(UTF8Character character)
{
    switch (character)
    {
    case UTF8Character::EnDash:
        return utf8("\u2013");
    case UTF8Character::EmDash:
        return utf8("\u2014");
    case UTF8Character::MiddleDot:
        return utf8("\u00B7");
    case UTF8Character::Micrometer:
        return utf8("\u00B5m");
    case UTF8Character::CopyMark:
        return utf8("\u00A9");
    case UTF8Character::NarrowNoBreakSpace:
        return utf8("\u202F");
    case UTF8Character::Ellipsis:
        return utf8("\u2026");
    case UTF8Character::Undefined:
    default:
        KV_ASSERT(!"Undefined UTF8 Character.");
        return {};
    }
}
} // namespace KV::Util
