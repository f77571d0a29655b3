#include "Utilities/KvUtf8Text.h"

namespace KV::Util
{
juce::String KvUtf8Text::toText(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const char* const start = bytes.data();
    if (juce::CharPointer_UTF8::isValidString(start, static_cast<int>(bytes.size())))
        return juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(start + bytes.size()));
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
