#include "Utilities/KvUtf8Text.h"

#include <cstdint>
#include <optional>

namespace KV::Util
{
namespace
{
// Length of the text up to its first zero byte if that much is well-formed
// UTF-8 in the strict sense (shortest form, no surrogates, nothing beyond
// U+10FFFF), otherwise none. JUCE's own check lets overlong forms through:
// an overlong zero then ends the text for JUCE's measuring but not for its
// copying, and the copy overruns its buffer.
std::optional<std::size_t> strictUtf8Length(std::string_view bytes)
{
    std::size_t index = 0;
    const auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    while (index < bytes.size() && bytes[index] != 0)
    {
        const std::uint8_t lead = at(index);
        std::size_t extra = 0;
        std::uint8_t low = 0x80; // range of the first continuation byte
        std::uint8_t high = 0xBF;
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        else
            return std::nullopt;
        if (bytes.size() - index - 1 < extra)
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const std::uint8_t byte = at(index + k);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
                return std::nullopt;
        }
        index += extra + 1;
    }
    return index;
}
} // namespace

bool KvUtf8Text::isValid(std::string_view bytes)
{
    const auto length = strictUtf8Length(bytes);
    return length.has_value() && *length == bytes.size();
}

juce::String KvUtf8Text::toText(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const char* const start = bytes.data();
    if (const auto length = strictUtf8Length(bytes))
        return juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(start + *length));
    juce::String text;
    text.preallocateBytes(bytes.size() * 2);
    for (const char byte : bytes)
    {
        if (byte == 0)
            break;
        text += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    }
    return text;
}
} // namespace KV::Util
