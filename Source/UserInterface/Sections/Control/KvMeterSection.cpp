/*
 * Draws a stereo level meter in two stages. Resizing renders what does not change with the level,
 * namely the frames, scale marks and captions, into an image at the display's scale, and derives
 * from the same geometry the two bar rectangles and the gradient. Painting then copies that image
 * and draws the live parts over it from the audio controller's values: level, peak mark and over
 * indicator, or a muted notice instead. The over indicators are latched while painting and stay
 * lit until a mouse click or an explicit reset, so painting also changes state.
 */
#include "UserInterface/Sections/Control/KvMeterSection.h"

#include <algorithm>
#include <cmath>

#include "Components/AudioController/KvIAudioController.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::UI
{
namespace
{
using KV::Util::KvStringConverter;
using KV::Util::UTF8Character;

// One scale mark. The step follows the bar's linear scale, on which a full bar is 1.5, so it is
// about 150 - 100 * level: 0 dB is level 1.0 and gives 50, -20 dB is level 0.1 and gives 140. A
// change to the scale in unlitFraction needs new steps here.
struct MeterTick
{
    int step;
    const char* digits;
    // Negative marks start with an en dash, the 0 mark with a narrow no-break space.
    int prefix;
};

// Zero means no prefix; the other two values are cast to UTF8Character in meterTickLabel, so they
// must match that enumeration.
constexpr int no_prefix = 0;
constexpr int en_dash = 1;
constexpr int narrow_space = 6;

// dB marks at +3 ... -20, in 150ths of the bar's height from its top.
constexpr std::array<MeterTick, 13> meter_ticks{{{9, "+3", no_prefix},
                                                 {24, "+2", no_prefix},
                                                 {38, "+1", no_prefix},
                                                 {50, "0", narrow_space},
                                                 {61, "1", en_dash},
                                                 {70, "", no_prefix},
                                                 {79, "3", en_dash},
                                                 {87, "", no_prefix},
                                                 {94, "5", en_dash},
                                                 {100, "", no_prefix},
                                                 {105, "7", en_dash},
                                                 {118, "10", en_dash},
                                                 {140, "20", en_dash}}};

// A mark with empty digits and no prefix yields an empty string, so its line is drawn without a
// number.
juce::String meterTickLabel(const MeterTick& tick)
{
    if (tick.prefix == no_prefix)
        return tick.digits;
    return KvStringConverter::getUTF8Character(static_cast<UTF8Character>(tick.prefix)) + tick.digits;
}

juce::Font scaledFont(juce::Font font, float scale)
{
    // Fonts are only ever enlarged; at a scale of 1 or less the styled height stays.
    if (scale > 1.0f)
        font.setHeight(font.getHeight() * scale);
    return font;
}
} // namespace

// The image starts as one transparent pixel, so a paint before the first resize has a valid image
// to draw.
KvMeterSection::KvMeterSection()
    : m_scale_image(juce::Image::ARGB, 1, 1, true)
{
    m_audio_controller = InterfaceManager().getInterface<KvIAudioController>();
    m_level_gradient = m_style->getColourGradient(Style::ColourId{41});
}

KvMeterSection::~KvMeterSection() = default;

// Returns the share of the bar, from its top, that stays dark. Level 1.0 gives 1 - 1 / 1.5, a
// third, so a bar of 150 px is lit over its lower 100. Levels of 1.42 and more leave about 8 px
// dark, and anything below 0.02, negative values included, still lights 2 px.
double KvMeterSection::unlitFraction(double level)
{
    // A full bar is 1.5; the top 0.08 is never lit, the bottom 0.02 always is.
    if (level >= 0.02)
        return 1.0 - std::min(level, 1.42) / 1.5;
    return 1.0 - 0.02 / 1.5;
}

// Does not repaint: the indicators go out with the next paint, whereas a mouse click repaints at
// once.
void KvMeterSection::resetClipIndicators()
{
    m_over = {false, false};
}

void KvMeterSection::mouseDown(const juce::MouseEvent&)
{
    m_over = {false, false};
    repaint();
}

float KvMeterSection::getDisplayScale() const
{
    // Takes the display at the desktop's origin, whichever display the meter is on, and falls back
    // to 1 when there is none.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint({0, 0}))
        return static_cast<float>(display->scale);
    return 1.0f;
}

void KvMeterSection::resized()
{
    renderScale(getDisplayScale());
}

// Works in image pixels, that is component units times s, and converts back only for the bar
// rectangles that paint uses. Bars and scale marks share y_0 and bar_height, which keeps them
// aligned. With s = 1 and a height of 321, the frame is 303 high and the bar 300, so u is 2 and
// the 0 mark lies at 17.5 + 100 = 117.5; a level of 1.0 lights the bar from 118 down.
void KvMeterSection::renderScale(float s)
{
    const int image_width = juce::roundToInt(static_cast<float>(getWidth()) * s);
    const int image_height = juce::roundToInt(static_cast<float>(getHeight()) * s);
    if (image_width < 1 || image_height < 1)
    {
        // The framework refuses an empty image; a meter without a size shows nothing.
        m_scale_image = juce::Image(juce::Image::ARGB, 1, 1, true);
        // Empty rectangles keep paint from drawing bars left over from an earlier size.
        m_bar_bounds = {};
        return;
    }
    m_scale_image = juce::Image(juce::Image::ARGB, image_width, image_height, true);
    juce::Graphics g(m_scale_image);

    const juce::Font label_font = scaledFont(styleFont(17), s);
    const juce::Font caption_font = scaledFont(styleFont(18), s);
    const float W = static_cast<float>(getWidth()) * s;
    // Rounded down to whole image pixels, so both strips have the same width: 14 at scale 1, 21 at
    // scale 1.5.
    const float t = std::floor(14.0f * s);
    const float frame_top = 16.0f * s;
    const float frame_height = static_cast<float>(getHeight()) * s - 16.0f * s - 2.0f;

    g.setColour(styleColour(18));
    g.fillRoundedRectangle(0.0f, frame_top, t, frame_height, 2.0f * s);
    g.fillRoundedRectangle(W - t, frame_top, t, frame_height, 2.0f * s);
    g.setColour(styleColour(20));
    const float outline_width = std::max(t - s, 0.0f);
    const float outline_height = std::max(frame_height - s, 0.0f);
    g.drawRoundedRectangle(s / 2.0f, frame_top + s / 2.0f, outline_width, outline_height, s / 2.0f, s);
    g.drawRoundedRectangle(W - t + s / 2.0f, frame_top + s / 2.0f, outline_width, outline_height, s / 2.0f, s);

    const float bar_height = frame_height - 3.0f * s;
    const float u = bar_height > 0.0f ? bar_height / 150.0f : 0.0f;
    const float inner_width = std::max(t - 3.0f * s, 0.0f);
    const float x_left = 1.5f * s;
    const float x_right = W - t + 1.5f * s;
    const float y_0 = 16.0f * s + 1.5f * s;
    // The labels get the space between the two strips less 2 pixels. With W = 60 and s = 1 that is
    // 47.5 - 12.5 - 2 = 33.
    const float label_width = x_right - (x_left + inner_width) - 2.0f;
    const float label_height = caption_font.getHeight();
    const float centre = W / 2.0f;

    g.setFont(label_font);
    for (const auto& tick : meter_ticks)
    {
        const float y = y_0 + u * static_cast<float>(tick.step);
        g.setColour(styleColour(26));
        g.drawLine(x_left, y, x_left + inner_width, y, 0.5f);
        g.drawLine(x_right, y, x_right + inner_width, y, 0.5f);
        g.setColour(styleColour(25));
        g.drawText(meterTickLabel(tick),
                   juce::Rectangle<float>(centre - label_width / 2.0f, y - s - label_height / 2.0f, label_width,
                                          label_height),
                   juce::Justification::centred, true);
    }

    g.setFont(caption_font);
    const auto caption = [&](const juce::String& text, int colour, float middle)
    {
        g.setColour(styleColour(colour));
        g.drawText(text, juce::Rectangle<float>(middle - label_width / 2.0f, 0.0f, label_width, label_height),
                   juce::Justification::centred, true);
    };
    caption("VU", 2, centre);
    caption("L", 25, x_left + inner_width / 2.0f);
    caption("R", 25, x_right + inner_width / 2.0f);

    const float bar_width = std::max(inner_width - 3.0f * s, 0.0f);
    const float bar_area_height = std::max(bar_height, 0.0f);
    const auto toComponent = [s](float x, float y, float w, float h)
    {
        // Mouse and paint coordinates are component units, so the scale is divided out again; at s
        // = 2 a y of 35 becomes 17.5 and is then rounded.
        return juce::Rectangle<int>(juce::roundToInt(x / s), juce::roundToInt(y / s), juce::roundToInt(w / s),
                                    juce::roundToInt(h / s));
    };
    m_bar_bounds[0] = toComponent(3.0f * s, y_0, bar_width, bar_area_height);
    m_bar_bounds[1] = toComponent(W - t + 3.0f * s, y_0, bar_width, bar_area_height);

    const auto& left = m_bar_bounds[0];
    // Runs from the bottom up and depends only on y. Both bars have the same top and height, so
    // the left one's points serve for the right one too.
    m_level_gradient.point1 = {0.0f, static_cast<float>(left.getBottom())};
    m_level_gradient.point2 = {0.0f, static_cast<float>(left.getY())};
}

void KvMeterSection::paint(juce::Graphics& g)
{
    g.drawImage(m_scale_image, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);

    if (m_audio_controller->isMuted())
    {
        static constexpr std::array<const char*, 5> letters{"M", "U", "T", "E", "D"};
        for (const auto& bar : m_bar_bounds)
        {
            g.setColour(styleColour(40));
            g.fillRect(bar);
            g.setFont(styleFont(3));
            g.setColour(juce::Colours::white);
            const int x = static_cast<int>(static_cast<float>(bar.getX()) + 1.5f);
            for (std::size_t i = 0; i < letters.size(); ++i)
                g.drawSingleLineText(letters[i], x, bar.getY() + 50 + 15 * static_cast<int>(i),
                                     juce::Justification::left);
        }
        // Leaves before the over check, so nothing is latched while muted; indicators latched
        // earlier reappear after unmuting.
        return;
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto index = static_cast<std::size_t>(channel);
        const auto& bar = m_bar_bounds[index];
        const float v = m_audio_controller->getCurrentVUValue(channel);
        const float p = m_audio_controller->getCurrentPeakHoldValue(channel);
        const int h = bar.getHeight();
        // A level that is not a number lights nothing.
        if (std::isfinite(v))
        {
            const int gap = std::min(h, juce::roundToInt(h * unlitFraction(v)));
            // The saved state ends with this block and lifts the clip. Otherwise the peak mark and
            // the over indicator, which can lie above the lit part, would be cut off.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(bar.getX(), bar.getY() + gap, bar.getWidth(), h - gap);
            // A negative level still lights the bottom sliver, but in a plain colour instead of
            // the gradient.
            if (v < 0.0f)
                g.setColour(styleColour(3));
            else
                g.setGradientFill(m_level_gradient);
            g.fillRect(bar);
        }
        if (std::isfinite(p) && p > 0.0f)
        {
            g.setColour(styleColour(2));
            g.fillRoundedRectangle(static_cast<float>(bar.getX()),
                                   static_cast<float>(bar.getY() + h * unlitFraction(p)),
                                   static_cast<float>(bar.getWidth()), 2.0f, 1.0f);
        }
        // Over: the level above +3 dB, or any sample beyond full scale.
        if ((std::isfinite(v) && static_cast<double>(v) > over_threshold) || m_audio_controller->readClipped(channel))
            m_over[index] = true;
        // Tests the latch and not the current level, so a short peak stays visible after the level
        // has dropped.
        if (m_over[index])
        {
            g.setColour(styleColour(40));
            g.fillRoundedRectangle(static_cast<float>(bar.getX()), static_cast<float>(bar.getY() + 2),
                                   static_cast<float>(bar.getWidth()), static_cast<float>(bar.getWidth() / 2), 1.0f);
        }
    }
}
} // namespace KV::UI
