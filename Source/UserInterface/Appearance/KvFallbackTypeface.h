#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>

namespace KV::UI::Style
{
// A typeface that draws every character its own font lacks with the
// system's fallback font. The framework draws such a character as the own font's missing-glyph
// box, as that box is a glyph too. Metrics are the own font's; glyph numbers
// are character codes, as in both fonts.
class KvFallbackTypeface : public juce::Typeface
{
public:
    explicit KvFallbackTypeface(juce::Typeface::Ptr own);
    ~KvFallbackTypeface() override;

    // The own typeface with the system's fallback font behind it, read at
    // the first character the own one lacks; the own one alone when that
    // font is not installed.
    static juce::Typeface::Ptr withSystemFallback(juce::Typeface::Ptr own);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

private:
    // Whether the own font has a glyph of its own for the character.
    bool ownFontHas(juce::juce_wchar character);
    juce::Typeface& typefaceFor(juce::juce_wchar character);

    juce::Typeface::Ptr m_own;
    // The own font's missing-glyph box.
    juce::Path m_missing_glyph;
};
} // namespace KV::UI::Style
