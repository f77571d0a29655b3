#pragma once

#include <JuceHeader.h>

#include <string>

namespace KV::FileHandling
{
// Our records keep their texts as UTF-8 in std::string; the reports write juce::String.
inline juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace KV::FileHandling
