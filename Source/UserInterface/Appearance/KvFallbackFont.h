#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>

namespace KV::UI::Style
{
// The system font that draws what the style's embedded fonts lack (CJK,
// check marks and other symbols a user can type): Debian's fonts-noto-cjk,
// found through fontconfig, as the framework finds no font of a collection
// file (.ttc) by name.
class KvFallbackFont
{
public:
    // Made once and shared (the collection is large); null when the font is
    // not installed.
    static juce::Typeface::Ptr typeface();
};
} // namespace KV::UI::Style
