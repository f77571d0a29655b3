/*
 * Packs the hexadecimal digits of a text into a 128-bit id and gives the null id and the text
 * forms.
 */
#include "Utilities/KvUuid.h"

#include <array>

namespace KV::Util
{
namespace
{
int hexValue(juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}
} // namespace

KvUuid::KvUuid(const juce::String& text) : juce::Uuid(juce::Uuid::null())
{
    std::array<juce::uint8, 16> bytes{};
    std::size_t digits = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty() && digits < 32; ++p)
    {
        const int v = hexValue(*p);
        if (v < 0)
            continue;
        auto& byte = bytes[digits / 2];
        // The first digit of a pair fills the high half and the second joins the low half: "a7"
        // gives 0xA0, then 0xA7. An odd digit count leaves the last low half zero.
        byte = static_cast<juce::uint8>(digits % 2 == 0 ? (v << 4) : (byte | v));
        ++digits;
    }
    static_cast<juce::Uuid&>(*this) = juce::Uuid(bytes.data());
}

KvUuid KvUuid::null()
{
    return KvUuid(juce::Uuid::null());
}

juce::String KvUuid::toString() const
{
    return juce::Uuid::toString();
}

std::string KvUuid::toStdString() const
{
    return toString().toStdString();
}
} // namespace KV::Util

