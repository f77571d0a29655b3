/*
 * Splits text between two fonts. The constructor keeps the own font's missing-glyph outline,
 * ownFontHas compares a character's outline with it, and typefaceFor turns the answer into the
 * font that measures or draws. Since glyph numbers are character codes, the number alone leads
 * back to the same font when an outline or edge table is asked for later.
 */
#include "UserInterface/Appearance/KvFallbackTypeface.h"

#include "UserInterface/Appearance/KvFallbackFont.h"

namespace KV::UI::Style
{
namespace
{
// A private-use code point: no font of the style maps it, so the own font
// answers it with its missing-glyph box.
constexpr juce::juce_wchar unmapped_character = 0xE000;
} // namespace

// The own typeface must not be null: its name and style are read for the base class before the
// pointer is moved into m_own.
KvFallbackTypeface::KvFallbackTypeface(juce::Typeface::Ptr own)
    : juce::Typeface(own->getName(), own->getStyle()), m_own(std::move(own))
{
    m_own->getOutlineForGlyph(static_cast<int>(unmapped_character), m_missing_glyph);
}

KvFallbackTypeface::~KvFallbackTypeface() = default;

juce::Typeface::Ptr KvFallbackTypeface::withSystemFallback(juce::Typeface::Ptr own)
{
    // A null typeface comes back as null here, so the constructor is not reached with one.
    if (own == nullptr || !KvFallbackFont::isInstalled())
        return own;
    return new KvFallbackTypeface(std::move(own));
}

bool KvFallbackTypeface::ownFontHas(juce::juce_wchar character)
{
    // With an empty missing-glyph outline no comparison is possible, so a character whose outline
    // call succeeds then counts as the own font's.
    juce::Path outline;
    if (!m_own->getOutlineForGlyph(static_cast<int>(character), outline))
        return false;
    // Blanks have no outline and are the own font's.
    return outline.isEmpty() || m_missing_glyph.isEmpty() || !(outline == m_missing_glyph);
}

juce::Typeface& KvFallbackTypeface::typefaceFor(juce::juce_wchar character)
{
    if (ownFontHas(character))
        return *m_own;
    // Kept alive by the font's own shared pointer for the whole run.
    const juce::Typeface::Ptr fallback = KvFallbackFont::typeface();
    return fallback != nullptr ? *fallback : *m_own;
}

float KvFallbackTypeface::getAscent() const
{
    return m_own->getAscent();
}

float KvFallbackTypeface::getDescent() const
{
    return m_own->getDescent();
}

float KvFallbackTypeface::getHeightToPointsFactor() const
{
    return m_own->getHeightToPointsFactor();
}

float KvFallbackTypeface::getStringWidth(const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // The last offset is the end of the last glyph, hence the width. Empty text yields the single
    // offset 0.
    getGlyphPositions(text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void KvFallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                           juce::Array<float>& xOffsets)
{
    // Runs of characters of one font keep that font's kerning.
    xOffsets.add(0.0f);
    float x = 0.0f;
    auto run_start = text.getCharPointer();
    while (!run_start.isEmpty())
    {
        juce::Typeface& typeface = typefaceFor(*run_start);
        auto run_end = run_start;
        while (!run_end.isEmpty() && &typefaceFor(*run_end) == &typeface)
            ++run_end;
        juce::Array<int> run_glyphs;
        juce::Array<float> run_offsets;
        typeface.getGlyphPositions(juce::String(run_start, run_end), run_glyphs, run_offsets);
        glyphs.addArray(run_glyphs);
        // Index 0 is skipped because a run's first offset repeats the end of the run before. Runs
        // with offsets {0, 10} and {0, 8} give 0, 10, 18: one offset more than there are glyphs.
        for (int i = 1; i < run_offsets.size(); ++i)
            xOffsets.add(x + run_offsets[i]);
        if (!run_offsets.isEmpty())
            x += run_offsets.getLast();
        run_start = run_end;
    }
}

bool KvFallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    return typefaceFor(static_cast<juce::juce_wchar>(glyphNumber)).getOutlineForGlyph(glyphNumber, path);
}

juce::EdgeTable* KvFallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    return typefaceFor(static_cast<juce::juce_wchar>(glyphNumber))
        .getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
}
} // namespace KV::UI::Style
