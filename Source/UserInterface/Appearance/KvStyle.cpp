/*
 * Holds the application's look as constant tables of fonts, colours, dimensions and drawables, and
 * turns them into JUCE objects that are looked up by id. initialise() walks the tables and fills
 * one hash map per kind; the getters then hand out entries of those maps, by reference except for
 * dimensions. The draw methods take their colours through the same lookup. So initialise() has to
 * run before any drawing and before any getter except getTypeface(), which builds its result
 * straight from the embedded data.
 */
#include "UserInterface/Appearance/KvStyle.h"

#include <algorithm>
#include <cstdint>

#include "KvBinaryData.h"
#include "UserInterface/Appearance/KvFallbackTypeface.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI::Style
{
namespace
{
// One embedded file and the number it is looked up by. It only points at the bytes in BinaryData
// and owns nothing.
struct KvStyleResource
{
    int id;
    const char* data;
    int size;
};

// Pairs a resource with its length by pasting Size onto the name: (1, info_svg) becomes {1,
// BinaryData::info_svg, BinaryData::info_svgSize}.
#define KV_STYLE_RESOURCE(id, name) KvStyleResource{id, BinaryData::name, BinaryData::name##Size}

// Drawables in the order they are entered (18 and 19 before 17).
const std::array<KvStyleResource, 50> style_drawables{
    KV_STYLE_RESOURCE(1, info_svg),          KV_STYLE_RESOURCE(2, warning_svg),
    KV_STYLE_RESOURCE(3, error_svg),         KV_STYLE_RESOURCE(4, marker_svg),
    KV_STYLE_RESOURCE(5, playhead_svg),      KV_STYLE_RESOURCE(6, add_file_svg),
    KV_STYLE_RESOURCE(7, add_side_svg),      KV_STYLE_RESOURCE(8, analog_svg),
    KV_STYLE_RESOURCE(9, cancel_svg),        KV_STYLE_RESOURCE(10, controls_svg),
    KV_STYLE_RESOURCE(11, delete_svg),       KV_STYLE_RESOURCE(12, depth_svg),
    KV_STYLE_RESOURCE(13, details_svg),      KV_STYLE_RESOURCE(14, digital_svg),
    KV_STYLE_RESOURCE(15, edit_svg),         KV_STYLE_RESOURCE(16, effects_svg),
    KV_STYLE_RESOURCE(18, export_svg),       KV_STYLE_RESOURCE(19, filter_svg),
    KV_STYLE_RESOURCE(17, groove_svg),       KV_STYLE_RESOURCE(20, help_svg),
    KV_STYLE_RESOURCE(21, land_svg),         KV_STYLE_RESOURCE(22, legend_svg),
    KV_STYLE_RESOURCE(23, list_svg),         KV_STYLE_RESOURCE(24, locked_svg),
    KV_STYLE_RESOURCE(25, open_svg),         KV_STYLE_RESOURCE(26, play_svg),
    KV_STYLE_RESOURCE(27, power_svg),        KV_STYLE_RESOURCE(28, process_svg),
    KV_STYLE_RESOURCE(29, reset_svg),        KV_STYLE_RESOURCE(30, ruler_svg),
    KV_STYLE_RESOURCE(31, save_svg),         KV_STYLE_RESOURCE(32, save_preset_svg),
    KV_STYLE_RESOURCE(33, scope_svg),        KV_STYLE_RESOURCE(34, seek_back_svg),
    KV_STYLE_RESOURCE(35, seek_forward_svg), KV_STYLE_RESOURCE(36, settings_svg),
    KV_STYLE_RESOURCE(37, skip_back_svg),    KV_STYLE_RESOURCE(38, skip_forward_svg),
    KV_STYLE_RESOURCE(39, unlocked_svg),     KV_STYLE_RESOURCE(40, velocity_svg),
    KV_STYLE_RESOURCE(41, width_svg),        KV_STYLE_RESOURCE(42, zoom_full_svg),
    KV_STYLE_RESOURCE(43, zoom_in_svg),      KV_STYLE_RESOURCE(44, zoom_out_svg),
    KV_STYLE_RESOURCE(45, zoom_toggle_svg),  KV_STYLE_RESOURCE(46, tone_arm_png),
    KV_STYLE_RESOURCE(47, twelve_inch_png),  KV_STYLE_RESOURCE(48, ten_inch_png),
    KV_STYLE_RESOURCE(49, seven_inch_png),   KV_STYLE_RESOURCE(50, about_logo_png)};

// The typefaces, in the order they are made.
enum StyleTypeface
{
    Regular,
    Medium,
    SemiBold,
    ExtraCondensedSemiBold,
    Mono,
    // Not a typeface: standing last, it equals the number of entries above, 5, and sizes the
    // arrays indexed by this enum.
    StyleTypefaceCount
};

// Rows must stay in the enum's order. getTypeface() indexes this table by Regular, while
// initialiseFonts() goes by each row's id, so swapped rows would upset only the former.
const std::array<KvStyleResource, StyleTypefaceCount> style_typefaces{
    KV_STYLE_RESOURCE(Regular, NotoSansDisplayRegular_ttf), KV_STYLE_RESOURCE(Medium, NotoSansDisplayMedium_ttf),
    KV_STYLE_RESOURCE(SemiBold, NotoSansDisplaySemiBold_ttf),
    KV_STYLE_RESOURCE(ExtraCondensedSemiBold, NotoSansDisplayExtraCondensedSemiBold_ttf),
    KV_STYLE_RESOURCE(Mono, NotoMonoRegular_ttf)};

#undef KV_STYLE_RESOURCE

struct KvStyleFont
{
    int id;
    // Index into the base fonts made by initialiseFonts(), so fonts of several sizes share one
    // typeface.
    StyleTypeface typeface;
    // Applied with withPointHeight(); JUCE's plain font height is a different measure and would
    // change the size.
    float points;
};

// Fonts in the order they are entered (18 before 17).
const std::array<KvStyleFont, 22> style_fonts{{{0, ExtraCondensedSemiBold, 24.0f},
                                               {1, ExtraCondensedSemiBold, 18.0f},
                                               {2, SemiBold, 12.0f},
                                               {3, Regular, 11.0f},
                                               {4, Regular, 10.0f},
                                               {5, Mono, 11.0f},
                                               {6, Regular, 10.0f},
                                               {7, Regular, 11.0f},
                                               {8, SemiBold, 14.0f},
                                               {9, Regular, 11.0f},
                                               {10, Medium, 14.0f},
                                               {11, Regular, 10.0f},
                                               {12, Medium, 11.0f},
                                               {13, Regular, 11.0f},
                                               {14, Mono, 11.0f},
                                               {15, Mono, 18.0f},
                                               {16, Mono, 24.0f},
                                               {18, Medium, 10.0f},
                                               {17, Regular, 9.0f},
                                               {19, Regular, 10.0f},
                                               {20, Regular, 10.0f},
                                               {21, Regular, 12.0f}}};

// Colours 1 to 40 (greys already rounded from their brightness).
const std::array<std::uint32_t, 40> style_colours{
    0xFFD8D852, 0xFF79C4E4, 0xFF808080, 0xFF1B1B1B, 0xFF1A1A1A, 0xFF1C1C1C, 0xFF333333, 0xFF333333,
    0xFF4C4C4C, 0xFF404040, 0xFF595959, 0xFF0D0D0D, 0xFF404040, 0xFF4C4C4C, 0xFF262626, 0xFFBFBFBF,
    0xFF272727, 0xFF101010, 0xFF1A1A1A, 0xFF000000, 0x80575732, 0xFF262626, 0xFF1A1A1A, 0xFFBFBFBF,
    0xFFD9D9D9, 0xFF595959, 0xFFBFBFBF, 0xFF404040, 0xFF333333, 0xFF404040, 0xFF00A0E4, 0xFF02A67B,
    0xFF383838, 0xFFBFBFBF, 0xFFE10B0B, 0xFF595959, 0xFF333333, 0xFFD8D852, 0xFFDBAD03, 0xFFE10B0B};

// Dimensions 1 to 23 in pixels (3 is a width-to-height ratio).
const std::array<float, 23> style_dimensions{1280.0f, 2000.0f, 1.5f,  25.0f, 20.0f, 10.0f, 5.0f,  320.0f,
                                             30.0f,   100.0f,  25.0f, 23.0f, 15.0f, 21.0f, 24.0f, 240.0f,
                                             23.0f,   30.0f,   20.0f, 14.0f, 14.0f, 25.0f, 300.0f};

// Gradient 41: its high stop is the colour maps' red.
constexpr int style_gradient_id = 41;
constexpr std::uint32_t style_gradient_low = 0xFF004079;
constexpr std::uint32_t style_gradient_middle = 0xFF5DDF7D;
constexpr std::uint32_t style_gradient_high = 0xFFE41253;

juce::Typeface::Ptr makeStyleTypeface(const KvStyleResource& resource)
{
    // What the embedded font lacks is drawn with the system's CJK font.
    return KvFallbackTypeface::withSystemFallback(
        juce::Typeface::createSystemTypefaceFor(resource.data, static_cast<std::size_t>(resource.size)));
}

// Insets the area by amount on each side, holding width and height at zero or more: 10 by 2
// reduced by 1.5 gives 7 by 0. The origin moves by the full amount even then, so a clamped area is
// not centred in the original.
juce::Rectangle<float> reducedNotBelowZero(const juce::Rectangle<float>& area, float amount)
{
    return {area.getX() + amount, area.getY() + amount, std::max(0.0f, area.getWidth() - 2.0f * amount),
            std::max(0.0f, area.getHeight() - 2.0f * amount)};
}
} // namespace

KvStyle::KvStyle()
{
    m_fonts.max_load_factor(1.0f);
    m_colours.max_load_factor(1.0f);
    m_colour_gradients.max_load_factor(1.0f);
    m_dimensions.max_load_factor(1.0f);
    m_drawables.max_load_factor(1.0f);
}

KvStyle::~KvStyle() = default;

// Fills the maps; none of the four steps reads another's result. Entries go in with emplace(),
// which keeps an existing one, so a second call repeats the decoding but replaces nothing already
// stored.
void KvStyle::initialise()
{
    initialiseDrawables();
    initialiseColours();
    initialiseDimensions();
    initialiseFonts();
}

void KvStyle::initialiseDrawables()
{
    // An undecodable resource still gets its entry, holding no drawable.
    for (const auto& resource : style_drawables)
        m_drawables.emplace(resource.id,
                            juce::Drawable::createFromImageData(resource.data, static_cast<std::size_t>(resource.size)));
}

void KvStyle::initialiseColours()
{
    // Ids start at 1 while the array starts at 0: index 7 becomes colour 8, the fill of the
    // panels.
    for (std::size_t i = 0; i < style_colours.size(); ++i)
        m_colours.emplace(static_cast<int>(i) + 1, juce::Colour(style_colours[i]));
    // Only the colour stops are set here, not the end points or the radial flag, which JUCE's
    // default constructor leaves to the caller. The stored gradient therefore serves to look up a
    // colour by position; painting with it takes a copy with those members set.
    juce::ColourGradient gradient;
    gradient.addColour(0.0, juce::Colour(style_gradient_low));
    gradient.addColour(0.5, juce::Colour(style_gradient_middle));
    gradient.addColour(1.0, juce::Colour(style_gradient_high));
    m_colour_gradients.emplace(style_gradient_id, gradient);
}

void KvStyle::initialiseDimensions()
{
    // The same shift by one as for the colours: index 2, the value 1.5, becomes dimension 3.
    for (std::size_t i = 0; i < style_dimensions.size(); ++i)
        m_dimensions.emplace(static_cast<int>(i) + 1, style_dimensions[i]);
}

void KvStyle::initialiseFonts()
{
    // The five typefaces are made once and serve all 22 fonts. withPointHeight() returns a resized
    // copy and leaves the base font as it was, so entry 8 becomes SemiBold at 14 points without
    // affecting entry 2, SemiBold at 12.
    std::array<juce::Font, StyleTypefaceCount> base_fonts;
    for (const auto& resource : style_typefaces)
        base_fonts[static_cast<std::size_t>(resource.id)] = juce::Font(makeStyleTypeface(resource));
    for (const auto& entry : style_fonts)
        m_fonts.emplace(entry.id, base_fonts[static_cast<std::size_t>(entry.typeface)].withPointHeight(entry.points));
}

// The reference points into m_fonts and stays valid as long as the style lives, since entries are
// not removed or replaced. For an id without an entry, at() throws std::out_of_range rather than
// adding a default font.
const juce::Font& KvStyle::getFont(FontId font_id) const
{
    const int id = static_cast<int>(font_id);
    KV_ASSERT(m_fonts.find(id) != m_fonts.end());
    return m_fonts.at(id);
}

// Makes a new typeface at each call instead of sharing the one behind the font table, so a caller
// that needs it often should keep the result.
juce::Typeface::Ptr KvStyle::getTypeface()
{
    return makeStyleTypeface(style_typefaces[Regular]);
}

const juce::Colour& KvStyle::getColour(ColourId colour_id) const
{
    const int id = static_cast<int>(colour_id);
    KV_ASSERT(m_colours.find(id) != m_colours.end());
    return m_colours.at(id);
}

// Gradients have a map of their own: id 41 is found here and not by getColour(), whose ids end at
// 40.
const juce::ColourGradient& KvStyle::getColourGradient(ColourId colour_id) const
{
    const int id = static_cast<int>(colour_id);
    KV_ASSERT(m_colour_gradients.find(id) != m_colour_gradients.end());
    return m_colour_gradients.at(id);
}

// The assert checks only that the entry exists. The pointer in it is null when the resource could
// not be decoded, so callers must test it before drawing.
const std::unique_ptr<juce::Drawable>& KvStyle::getDrawable(DrawableId drawable_id) const
{
    const int id = static_cast<int>(drawable_id);
    KV_ASSERT(m_drawables.find(id) != m_drawables.end());
    return m_drawables.at(id);
}

float KvStyle::getDimension(DimensionId dimension_id) const
{
    const int id = static_cast<int>(dimension_id);
    KV_ASSERT(m_dimensions.find(id) != m_dimensions.end());
    return m_dimensions.at(id);
}

// Strokes are centred on their path. The first outline, 1.5 wide and inset by 0.75, covers 0 to
// 1.5 pixels from the edge; the second covers 1 to 2 and paints over the inner half pixel of the
// first. Swapping them would change the visible widths.
void KvStyle::drawPanel(juce::Graphics& g, const juce::Rectangle<float>& area)
{
    g.setColour(colour(8));
    g.fillRoundedRectangle(area, 3.0f);
    g.setColour(colour(12));
    g.drawRoundedRectangle(reducedNotBelowZero(area, 0.75f), 2.0f, 1.5f);
    g.setColour(colour(10));
    g.drawRoundedRectangle(reducedNotBelowZero(area, 1.5f), 1.5f, 1.0f);
}

// Builds the rings from filled discs, largest first, so that each leaves 1.5 pixels of the
// previous one showing. The order matters, as a larger disc drawn later would hide the smaller
// ones. An area 6 pixels wide or less has no centre disc left.
void KvStyle::drawRoundPanel(juce::Graphics& g, const juce::Rectangle<float>& area)
{
    g.setColour(colour(12));
    g.fillEllipse(area);
    g.setColour(colour(10));
    g.fillEllipse(reducedNotBelowZero(area, 1.5f));
    g.setColour(colour(8));
    g.fillEllipse(reducedNotBelowZero(area, 3.0f));
}

// The variants are offsets into the colour table: fill 0 gives colour 17 and outline 1 gives
// colour 21, whose alpha of 0x80 lets the fill show through. The inset of 0.5 keeps the one-pixel
// outline inside the area.
void KvStyle::drawTextBoxBackground(juce::Graphics& g, const juce::Rectangle<float>& area, int outline_variant,
                                    int fill_variant)
{
    g.setColour(colour(17 + fill_variant));
    g.fillRoundedRectangle(area, 1.0f);
    g.setColour(colour(20 + outline_variant));
    g.drawRoundedRectangle(reducedNotBelowZero(area, 0.5f), 1.0f, 1.0f);
}

// Draws a one-pixel line along the top edge; the area's height is ignored, so even a height of
// zero gives a line.
void KvStyle::drawSeparator(juce::Graphics& g, const juce::Rectangle<float>& area)
{
    g.setColour(colour(8));
    g.fillRect(juce::Rectangle<float>(area.getX(), area.getY(), area.getWidth(), 1.0f));
}
} // namespace KV::UI::Style
