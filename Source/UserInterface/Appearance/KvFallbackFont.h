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
    // Whether fontconfig finds the font; its file is not read for this.
    static bool isInstalled();
    // Read and made at the first call, then shared (the collection is large,
    // and most projects never show a character only it has); null when the
    // font is not installed or cannot be read.
    static juce::Typeface::Ptr typeface();
    // Whether typeface() has read the font.
    static bool isLoaded();
};
} // namespace KV::UI::Style
