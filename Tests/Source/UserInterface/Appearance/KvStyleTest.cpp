/*
 * Checks the style interface's colours, gradient, dimensions, fonts and drawables against values
 * written out here, so a changed table entry needs the matching change in these tests. Look-ups go
 * through the interface that the fixture fetches, with plain integers wrapped in the id types;
 * font ids start at 0, while colour, dimension and drawable ids start at 1. Glyph outlines are
 * compared to tell which font drew a character, and the log is captured to see that a missing id
 * or an unhandled run level is reported. The test of late CJK loading depends on order: Latin text
 * comes first, then a character that needs the fallback.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "InterfaceManagement/InterfaceManager.h"
#include "KvBinaryData.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvFallbackFont.h"
#include "UserInterface/Appearance/KvIStyle.h"

namespace
{
using namespace KV::UI::Style;

class KvStyleTest : public KV::Test::KvUITest
{
protected:
    // Fetches the interface anew at each call and dereferences the result unchecked, so an
    // implementation has to be registered with InterfaceManager before a test body asks for it.
    KvIStyle& style() { return *InterfaceManager().getInterface<KvIStyle>(); }
};

// Colours 1 to 40 as the style table gives them.
const std::uint32_t expected_colours[40] = {
    0xFFD8D852, 0xFF79C4E4, 0xFF808080, 0xFF1B1B1B, 0xFF1A1A1A, 0xFF1C1C1C, 0xFF333333, 0xFF333333,
    0xFF4C4C4C, 0xFF404040, 0xFF595959, 0xFF0D0D0D, 0xFF404040, 0xFF4C4C4C, 0xFF262626, 0xFFBFBFBF,
    0xFF272727, 0xFF101010, 0xFF1A1A1A, 0xFF000000, 0x80575732, 0xFF262626, 0xFF1A1A1A, 0xFFBFBFBF,
    0xFFD9D9D9, 0xFF595959, 0xFFBFBFBF, 0xFF404040, 0xFF333333, 0xFF404040, 0xFF00A0E4, 0xFF02A67B,
    0xFF383838, 0xFFBFBFBF, 0xFFE10B0B, 0xFF595959, 0xFF333333, 0xFFD8D852, 0xFFDBAD03, 0xFFE10B0B};

TEST_F(KvStyleTest, EveryColourHasItsTableValue)
{
    // Ids start at 1 and the array at 0, so colour 1 is compared with element 0 and colour 40 with
    // element 39. Id 41 is left out because it belongs to the gradient.
    for (int id = 1; id <= 40; ++id)
        EXPECT_EQ(style().getColour(ColourId{id}).getARGB(), expected_colours[id - 1]) << "colour " << id;
}

// The greys are white at a brightness, rounded half to even: an independent
// computation of the table's definitions.
TEST_F(KvStyleTest, GreysAreWhiteAtTheirBrightnessRoundedHalfToEven)
{
    struct Grey
    {
        int id;
        double brightness;
    };
    const Grey greys[] = {{3, 0.5},   {7, 0.2},  {9, 0.3},   {10, 0.25}, {12, 0.05}, {15, 0.15},
                          {16, 0.75}, {23, 0.1}, {25, 0.85}, {33, 0.22}, {36, 0.35}};
    for (const auto& grey : greys)
    {
        // Brightness 0.5 gives 127.5: the cast leaves 127, which is odd, so it goes up to 128
        // (0x80). Brightness 0.3 gives 76.5: 76 is even and stays (0x4C). Plain rounding half up
        // would give 77 there.
        const double exact = grey.brightness * 255.0;
        auto level = static_cast<std::uint32_t>(exact);
        const double fraction = exact - level;
        // A product such as 0.3 * 255 can land a hair beside .5 in binary, so fractions within
        // 1e-9 of one half count as ties, and the first test starts just above that band.
        if (fraction > 0.5 + 1e-9 || (std::abs(fraction - 0.5) < 1e-9 && level % 2 == 1))
            ++level;
        const std::uint32_t argb = 0xFF000000u | (level << 16) | (level << 8) | level;
        EXPECT_EQ(style().getColour(ColourId{grey.id}).getARGB(), argb) << "colour " << grey.id;
    }
    EXPECT_EQ(style().getColour(ColourId{21}).getAlpha(), 128) << "alpha 0.5 rounds to 128";
    // Colour 31 is colour 2 at full saturation: same hue and brightness.
    const auto& full = style().getColour(ColourId{31});
    const auto& base = style().getColour(ColourId{2});
    // Hue and brightness are worked out from channels already rounded to 8 bits, hence the
    // tolerance of one step in 255. Saturation can be compared closely because full saturation
    // means that the smallest channel is 0, as red is in 0xFF00A0E4.
    EXPECT_NEAR(full.getHue(), base.getHue(), 1.0 / 255.0);
    EXPECT_NEAR(full.getBrightness(), base.getBrightness(), 1.0 / 255.0);
    EXPECT_FLOAT_EQ(full.getSaturation(), 1.0f);
}

TEST_F(KvStyleTest, TheGradientHasThreeStopsEndingInTheColourMapsRed)
{
    const auto& gradient = style().getColourGradient(ColourId{41});
    // An assertion rather than an expectation: with another number of stops, the loop below would
    // index stops that the gradient may not have.
    ASSERT_EQ(gradient.getNumColours(), 3);
    const struct
    {
        double position;
        std::uint32_t argb;
    } stops[] = {{0.0, 0xFF004079}, {0.5, 0xFF5DDF7D}, {1.0, 0xFFE41253}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ(gradient.getColourPosition(i), stops[i].position);
        EXPECT_EQ(gradient.getColour(i).getARGB(), stops[i].argb);
    }
    EXPECT_FALSE(gradient.isRadial);
}

TEST_F(KvStyleTest, EveryDimensionHasItsTableValue)
{
    const float expected[23] = {1280, 2000, 1.5f, 25, 20, 10, 5, 320, 30, 100, 25, 23,
                                15,   21,   24,   240, 23, 30, 20, 14, 14, 25, 300};
    // The float comparison allows for a few units in the last place, so 1.5 for dimension 3 and
    // the whole numbers may be computed rather than stored as literals.
    for (int id = 1; id <= 23; ++id)
        EXPECT_FLOAT_EQ(style().getDimension(DimensionId{id}), expected[id - 1]) << "dimension " << id;
}

TEST_F(KvStyleTest, EveryFontHasItsTypefaceAndPointHeight)
{
    struct FontRow
    {
        const char* family;
        const char* style;
        // Height in points, which differs from juce::Font::getHeight(): JUCE's height spans ascent
        // and descent, so the ratio of the two depends on the typeface. The check below allows
        // 1e-3 for that conversion.
        float points;
    };
    const char* sans = "Noto Sans Display";
    const char* mono = "Noto Mono";
    const FontRow expected[22] = {
        {sans, "ExtraCondensed SemiBold", 24}, {sans, "ExtraCondensed SemiBold", 18}, {sans, "SemiBold", 12},
        {sans, "Regular", 11},                 {sans, "Regular", 10},                 {mono, "Regular", 11},
        {sans, "Regular", 10},                 {sans, "Regular", 11},                 {sans, "SemiBold", 14},
        {sans, "Regular", 11},                 {sans, "Medium", 14},                  {sans, "Regular", 10},
        {sans, "Medium", 11},                  {sans, "Regular", 11},                 {mono, "Regular", 11},
        {mono, "Regular", 18},                 {mono, "Regular", 24},                 {sans, "Regular", 9},
        {sans, "Medium", 10},                  {sans, "Regular", 10},                 {sans, "Regular", 10},
        {sans, "Regular", 12}};
    // Font ids start at 0, so here the id is the array index itself, without the - 1 used for
    // colours and dimensions.
    for (int id = 0; id <= 21; ++id)
    {
        const auto& font = style().getFont(FontId{id});
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE(typeface, nullptr) << "font " << id;
        EXPECT_EQ(typeface->getName(), juce::String(expected[id].family)) << "font " << id;
        EXPECT_EQ(typeface->getStyle(), juce::String(expected[id].style)) << "font " << id;
        EXPECT_NEAR(font.getHeightInPoints(), expected[id].points, 1e-3) << "font " << id;
        EXPECT_FALSE(font.isBold() || font.isItalic()) << "font " << id;
    }
    // Compares pointers, not names: the entries at 24 and 18 points must share one typeface
    // object, since the size is held by the font and not by the typeface.
    EXPECT_EQ(style().getFont(FontId{0}).getTypefacePtr(), style().getFont(FontId{1}).getTypefacePtr())
        << "one typeface for all entries of a weight";
}

TEST_F(KvStyleTest, EveryDrawableIsMadeFromItsResource)
{
    // Icons are vector drawables on a 15 by 15 view box (locked and unlocked
    // 15 by 16, open 16 by 15); 46 to 50 are pictures.
    for (int id = 1; id <= 45; ++id)
    {
        // The cast borrows the drawable from the style and gives null for another drawable type,
        // so a picture in an icon's place stops the test here instead of being dereferenced.
        const auto* icon = dynamic_cast<juce::DrawableComposite*>(style().getDrawable(DrawableId{id}).get());
        ASSERT_NE(icon, nullptr) << "drawable " << id;
        const float width = id == 25 ? 16.0f : 15.0f;
        const float height = id == 24 || id == 39 ? 16.0f : 15.0f;
        EXPECT_EQ(icon->getContentArea(), juce::Rectangle<float>(0.0f, 0.0f, width, height)) << "drawable " << id;
    }
    const struct
    {
        int id;
        int width;
        int height;
    } pictures[] = {{46, 256, 960}, {47, 1180, 1180}, {48, 1180, 1180}, {49, 1180, 1180}, {50, 600, 600}};
    for (const auto& picture : pictures)
    {
        // The width and height compared below are those of the decoded image in pixels, not the
        // size at which it is shown.
        const auto* image = dynamic_cast<juce::DrawableImage*>(style().getDrawable(DrawableId{picture.id}).get());
        ASSERT_NE(image, nullptr) << "drawable " << picture.id;
        EXPECT_EQ(image->getImage().getWidth(), picture.width) << "drawable " << picture.id;
        EXPECT_EQ(image->getImage().getHeight(), picture.height) << "drawable " << picture.id;
    }
}

TEST_F(KvStyleTest, EachTypefaceCallMakesANewTypefaceOfTheRegularFont)
{
    const auto first = style().getTypeface();
    const auto second = style().getTypeface();
    ASSERT_NE(first, nullptr);
    // Both results are still held at this point, so neither object can have been freed and its
    // address reused, and different pointers do mean different typefaces.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getName(), second->getName());
    EXPECT_EQ(first->getStyle(), juce::String("Regular"));
}

// The outline of the first glyph of text laid out in font, one unit high.
juce::Path firstGlyphOutline(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // Equal height and origin make outlines comparable between fonts of different sizes: font 0 at
    // 24 points and font 3 at 11 both come out at height 1. Empty text gives no glyph and so an
    // empty path.
    glyphs.addLineOfText(font.withHeight(1.0f), text, 0.0f, 0.0f);
    juce::Path path;
    if (glyphs.getNumGlyphs() > 0)
        glyphs.getGlyph(0).createPath(path);
    return path;
}

// What a user types beyond the embedded fonts (check marks, Chinese,
// Japanese, Korean) is drawn with the system's CJK font, Debian's
// fonts-noto-cjk, not as a box; what the embedded fonts have stays theirs.
TEST_F(KvStyleTest, CharactersTheFontsLackAreDrawnWithTheSystemsCjkFont)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(juce::File("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc").loadFileAsData(data))
        << "scripts/setup installs fonts-noto-cjk";
    const juce::Font cjk(juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()));
    const juce::Font embedded(juce::Typeface::createSystemTypefaceFor(BinaryData::NotoSansDisplayRegular_ttf,
                                                                      BinaryData::NotoSansDisplayRegular_ttfSize));
    // Font 0 is condensed semi-bold, 3 regular and 5 monospaced, so the fallback is tried from
    // three different typefaces. The characters are written as UTF-8 bytes and need fromUTF8,
    // because juce::String's plain char constructor expects ASCII.
    for (const int id : {0, 3, 5})
        for (const char* text : {"\xE2\x9C\x93", "\xE6\xBC\xA2", "\xE3\x81\x82", "\xED\x95\x9C"})
        {
            const auto& font = style().getFont(FontId{id});
            const juce::String character = juce::String::fromUTF8(text);
            SCOPED_TRACE("font " + std::to_string(id) + ": " + character.toStdString());
            const juce::Path drawn = firstGlyphOutline(font, character);
            // Needed beside the comparison below, since two empty paths would also be equal.
            EXPECT_FALSE(drawn.isEmpty());
            EXPECT_TRUE(drawn == firstGlyphOutline(cjk, character));
            // Within a line of the embedded font's own letters too.
            juce::GlyphArrangement line;
            line.addLineOfText(font, "ab" + character + "cd", 0.0f, 0.0f);
            // Five characters must give five glyphs, so the fallback neither drops nor adds any.
            // Glyph 1 is then "b" and glyph 3 is "c", and the gap between them shows that the
            // fallback character in the middle takes up width of its own.
            ASSERT_EQ(line.getNumGlyphs(), 5);
            EXPECT_LT(line.getGlyph(1).getRight(), line.getGlyph(3).getLeft());
        }
    // Font 3 is the regular weight, so the embedded regular file is its fair counterpart. The
    // check guards against the fallback taking over letters that the embedded font has.
    EXPECT_TRUE(firstGlyphOutline(style().getFont(FontId{3}), "A") == firstGlyphOutline(embedded, "A"));
}

// The CJK font (19.5 MB) is read at the first character the embedded fonts
// lack, not when the style is made: text they have never needs it. Run in a
// process of its own, where no other test has drawn such a character.
TEST_F(KvStyleTest, TheCjkFontIsReadOnlyForACharacterTheFontsLack)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ASSERT_TRUE(KV::UI::Style::KvFallbackFont::isInstalled()) << "scripts/setup installs fonts-noto-cjk";
    for (const int id : {0, 3, 5})
        EXPECT_FALSE(firstGlyphOutline(style().getFont(FontId{id}), "Side A 0:42").isEmpty());
    // This has to stand between the Latin text and the Chinese character. The same query must turn
    // true after that character, which shows that false here is not just a constant answer.
    EXPECT_FALSE(KV::UI::Style::KvFallbackFont::isLoaded()) << "read for text the embedded fonts have";
    EXPECT_FALSE(firstGlyphOutline(style().getFont(FontId{3}), juce::String::fromUTF8("\xE6\xBC\xA2")).isEmpty());
    EXPECT_TRUE(KV::UI::Style::KvFallbackFont::isLoaded());
}

// A missing id is logged as an assertion naming the failed look-up, then the
// checked access throws.
TEST_F(KvStyleTest, AMissingIdAssertsThenThrowsOutOfRange)
{
    struct Missing
    {
        const char* accessor;
        // Must match the asserted source text character for character, so renaming one of the
        // style's maps means changing the strings below.
        const char* expression;
        // Holds the look-up back until it is called inside EXPECT_THROW; run while the table is
        // being built, it would throw outside the check.
        std::function<void(KvIStyle&)> ask;
    };
    // The ids lie just past the ends of the tables: fonts run from 0 to 21, so -1 and 22 are
    // missing; drawables from 1 to 50, so 0 and 51. Colour 41 and gradient 1 show that the two
    // kinds are kept apart, although their ids share a type.
    const Missing cases[] = {
        {"getFont 22", "m_fonts.find(id) != m_fonts.end()", [](KvIStyle& s) { s.getFont(FontId{22}); }},
        {"getFont -1", "m_fonts.find(id) != m_fonts.end()", [](KvIStyle& s) { s.getFont(FontId{-1}); }},
        {"getColour 0", "m_colours.find(id) != m_colours.end()", [](KvIStyle& s) { s.getColour(ColourId{0}); }},
        {"getColour 41 (the gradient's id)", "m_colours.find(id) != m_colours.end()",
         [](KvIStyle& s) { s.getColour(ColourId{41}); }},
        {"getColourGradient 1", "m_colour_gradients.find(id) != m_colour_gradients.end()",
         [](KvIStyle& s) { s.getColourGradient(ColourId{1}); }},
        {"getDimension 0", "m_dimensions.find(id) != m_dimensions.end()",
         [](KvIStyle& s) { s.getDimension(DimensionId{0}); }},
        {"getDimension 24", "m_dimensions.find(id) != m_dimensions.end()",
         [](KvIStyle& s) { s.getDimension(DimensionId{24}); }},
        {"getDrawable 51", "m_drawables.find(id) != m_drawables.end()",
         [](KvIStyle& s) { s.getDrawable(DrawableId{51}); }},
        {"getDrawable 0", "m_drawables.find(id) != m_drawables.end()",
         [](KvIStyle& s) { s.getDrawable(DrawableId{0}); }},
    };
    for (const auto& missing : cases)
    {
        // A new capture for each case keeps the count below at 1. It is declared outside the inner
        // block so that it outlives the expected-failure object and can still be read afterwards.
        KV::Test::KvLogCapture log;
        {
            const KV::Test::KvExpectedFailedChecks expected(missing.expression);
            EXPECT_THROW(missing.ask(style()), std::out_of_range) << missing.accessor;
        }
        EXPECT_EQ(log.count(std::string("Expression failed     : ") + missing.expression), 1) << missing.accessor;
        EXPECT_TRUE(log.contains("KvStyle")) << missing.accessor << ": the location names the style unit";
    }
}

TEST_F(KvStyleTest, AnUnhandledRunLevelAssertsAndChangesNothing)
{
    KV::Test::KvLogCapture log;
    {
        const KV::Test::KvExpectedFailedChecks expected("case not handled.");
        style().setRunLevel(Interfaceable::RunLevel::NotInitialized);
    }
    // The asserted expression is a negated string literal, which is always false, so the logged
    // text includes the exclamation mark and the quotes, while the expectation above names just
    // the message.
    EXPECT_EQ(log.count("Expression failed     : !\"case not handled.\""), 1);
    // Colour 1 serves as a sample: its value is the same as in the table above, so the unhandled
    // level has not cleared or replaced it.
    EXPECT_EQ(style().getColour(ColourId{1}).getARGB(), 0xFFD8D852u);
}
} // namespace
