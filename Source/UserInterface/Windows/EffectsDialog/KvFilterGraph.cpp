/*
 * Draws a level and frequency grid with up to two response curves over it. The constructor fixes
 * both grids and their labels for one sample rate; the setters only store copies of the curves,
 * and the caller repaints. Grid lines and curves are computed by separate formulas with the same
 * insets, 10 pixels at the sides and 15 at top and bottom, and these must be changed together.
 * getPlotArea is the common base of all positions, so a resize needs no other update.
 */
#include "UserInterface/Windows/EffectsDialog/KvFilterGraph.h"

#include <algorithm>
#include <cmath>

namespace KV::UI
{
namespace
{
// These are indices for styleFont and styleColour, not sizes or colour values.
constexpr int graph_label_font = 17;
constexpr int graph_curve_colour = 31;
constexpr int graph_elliptic_colour = 32;
constexpr int graph_line_colour = 33;
constexpr int graph_tick_colour = 34;

bool isLabelledFrequency(float value)
{
    // Exact comparison works because the grid values are small multiples of powers of ten, which a
    // float holds exactly.
    static constexpr float labelled[] = {10.0f,   20.0f,   50.0f,    100.0f,   200.0f,   500.0f,  1000.0f,
                                         2000.0f, 5000.0f, 10000.0f, 20000.0f, 50000.0f, 100000.0f};
    return std::find(std::begin(labelled), std::end(labelled), value) != std::end(labelled);
}

// Truncates toward zero like a plain cast, but a value no pixel can hold (an
// undefined scale, a frequency of 0) stays far outside the plot instead of
// overflowing.
int truncatedPixel(double value)
{
    // NaN has to go first: clamp would pass it through, and casting it to int is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

juce::String frequencyLabel(float value)
{
    if (!isLabelledFrequency(value))
        return {};
    // 500 becomes "500" and 20000 becomes "20k"; an unlisted value such as 3000 has already
    // returned an empty label.
    return value < 1000.0f ? juce::String(static_cast<int>(value)) : juce::String(static_cast<int>(value / 1000.0f)) + "k";
}
} // namespace

KvFilterGraph::KvFilterGraph(double sampleRate)
{
    buildFrequencyGrid(sampleRate);
    buildLevelGrid();
}

KvFilterGraph::~KvFilterGraph() = default;

void KvFilterGraph::buildFrequencyGrid(double sampleRate)
{
    const auto half = static_cast<float>(0.5 * sampleRate);
    // At 44100 the lines are 10 to 90, 100 to 900, 1000 to 9000, 10000 and 20000, then 22050 from
    // the end of the method. Without a positive rate the loop is skipped and that last entry
    // stands alone.
    const int decades = sampleRate > 0.0 ? static_cast<int>(std::ceil(std::log10(sampleRate))) : 0;
    for (int i = 1; i < decades; ++i)
    {
        const auto c = static_cast<float>(std::pow(10.0, i));
        if (c > half)
            break;
        // Grid and labels are parallel arrays: each value added needs a label, even an empty one,
        // or later labels move to the wrong lines.
        m_frequency_grid.add(c);
        m_frequency_labels.add(frequencyLabel(c));
        for (int j = 2; j <= 9; ++j)
        {
            const float a = c * static_cast<float>(j);
            if (a > half)
                break;
            m_frequency_grid.add(a);
            m_frequency_labels.add(frequencyLabel(a));
        }
    }
    // The last line marks half the rate and carries the unit in place of a number. Other methods
    // recognise it by being last.
    m_frequency_grid.add(half);
    m_frequency_labels.add(juce::String::fromUTF8("\xC2\xA0    Hz"));
}

void KvFilterGraph::buildLevelGrid()
{
    const juce::String dash = juce::String::fromUTF8("\xE2\x80\x93");
    // Gives 17 lines, of which those at multiples of 6 are labelled: -18 gets a dash and 18, -21
    // stays blank, 6 becomes "+6". The right side differs only at 0, where it names the unit.
    for (int level = -24; level <= 24; level += 3)
    {
        m_level_grid.add(static_cast<float>(level));
        juce::String left;
        if (level % 6 == 0)
            left = level < 0 ? dash + juce::String(-level) : (level > 0 ? "+" + juce::String(level) : "0");
        m_level_labels_left.add(left);
        m_level_labels_right.add(level == 0 ? "0 dB" : left);
    }
}

void KvFilterGraph::setFilterResponse(const juce::Array<double>& frequencies, const juce::Array<double>& magnitudes)
{
    // The values are expected in dB, since curveY measures them against the level grid. Nothing is
    // repainted here, so both curves can be set before one repaint.
    m_filter_frequencies = frequencies;
    m_filter_magnitudes = magnitudes;
}

void KvFilterGraph::setEllipticResponse(const juce::Array<double>& frequencies, const juce::Array<double>& magnitudes)
{
    m_elliptic_frequencies = frequencies;
    m_elliptic_magnitudes = magnitudes;
}

juce::Rectangle<float> KvFilterGraph::getPlotArea() const
{
    const juce::Font& font = styleFont(graph_label_font);
    const float w0 = font.getStringWidthFloat("0 dB");
    auto area = getLocalBounds().toFloat();
    // Room for the level labels on both sides and the frequency labels below. A component 400 wide
    // with a label width of 30 leaves 400 - 2 * 33 = 334; the minimum keeps a tiny component from
    // going negative.
    area.removeFromLeft(std::min(w0 + 3.0f, area.getWidth()));
    area.removeFromRight(std::min(w0 + 3.0f, area.getWidth()));
    area.removeFromBottom(std::min(font.getHeight() + 3.0f, area.getHeight()));
    return area;
}

float KvFilterGraph::gridLineX(int index) const
{
    const auto area = getPlotArea();
    const float lf0 = std::log10(m_frequency_grid.getFirst());
    const float lf1 = std::log10(m_frequency_grid.getLast());
    const float f = m_frequency_grid[index];
    // Interpolates on a logarithmic scale. With a grid from 10 to 22050 and a plot 334 wide, 100
    // lies at 1 / 3.343 of 314 pixels, about 104 from the left edge. A grid of one entry has no
    // span to divide by, and its line goes to the left inset.
    return f <= m_frequency_grid.getFirst() || lf1 <= lf0
               ? area.getX() + 10.0f
               : area.getX() + 10.0f + (std::log10(f) - lf0) / (lf1 - lf0) * (area.getWidth() - 20.0f);
}

juce::String KvFilterGraph::frequencyLabelText(int index) const
{
    const juce::String& label = m_frequency_labels[index];
    if (index != m_frequency_labels.size() - 1)
        return label;
    // Removes the padding so that the measured width is that of "Hz" alone.
    return label.removeCharacters(juce::String::fromUTF8("\xC2\xA0 "));
}

juce::Rectangle<float> KvFilterGraph::getFrequencyLabelBounds(int index) const
{
    const juce::String text = frequencyLabelText(index);
    // An empty rectangle means no label; paint and the search below both rely on that.
    if (text.isEmpty())
        return {};
    const juce::Font& font = styleFont(graph_label_font);
    const float width = font.getStringWidthFloat(text);
    const float top = getPlotArea().getBottom() + 3.0f;
    const float line = gridLineX(index);
    if (index != m_frequency_labels.size() - 1)
        return {line - width / 2.0f, top, width, font.getHeight()};
    // The unit: right of its line and one blank after the label before it.
    float left = line + 3.0f;
    // Finds the nearest labelled line to the left, at 44100 the "20k" close to the right edge, so
    // that the unit does not overlap it. The recursion is one level deep, because an index below
    // the last returns before this loop.
    for (int i = index - 1; i >= 0; --i)
        if (const auto before = getFrequencyLabelBounds(i); !before.isEmpty())
        {
            left = std::max(left, before.getRight() + font.getStringWidthFloat(" "));
            break;
        }
    return {left, top, width, font.getHeight()};
}

int KvFilterGraph::curveX(double frequency) const
{
    const auto area = getPlotArea();
    const double lg0 = std::log10(static_cast<double>(m_frequency_grid.getFirst()));
    const double lg1 = std::log10(static_cast<double>(m_frequency_grid.getLast()));
    // The same scale as gridLineX, cut to whole pixels. It has no guard for a grid without span,
    // so makeCurvePath checks for that before calling.
    return truncatedPixel((std::log10(frequency) - lg0) * (area.getWidth() - 20.0) / (lg1 - lg0) + area.getX() + 10.0);
}

int KvFilterGraph::curveY(double magnitude) const
{
    const auto area = getPlotArea();
    const double lo = m_level_grid.getFirst();
    const double hi = m_level_grid.getLast();
    // In a plot 180 high the 48 dB span 150 pixels, 3.125 per dB: 24 dB lies at 15, 0 dB at 90 and
    // -24 dB at 165. A value of -100 dB lands at 402, below the plot, and is cut off by the clip
    // in drawCurve.
    return truncatedPixel((hi - magnitude) * (area.getHeight() - 30.0) / (hi - lo) + area.getY() + 15.0);
}

juce::Path KvFilterGraph::makeCurvePath(const juce::Array<double>& frequencies,
                                        const juce::Array<double>& magnitudes) const
{
    juce::Path path;
    // A grid of one point (no sample rate) has no scale to draw on.
    if (frequencies.isEmpty() || magnitudes.isEmpty() || m_frequency_grid.size() < 2)
        return path;
    // A curve with fewer magnitudes than frequencies continues at 0 dB.
    const auto magnitudeAt = [&magnitudes](int k) { return k < magnitudes.size() ? magnitudes[k] : 0.0; };
    int previous_x = curveX(frequencies[0]);
    path.startNewSubPath(static_cast<float>(previous_x), static_cast<float>(curveY(magnitudeAt(0))));
    for (int k = 1; k < frequencies.size(); ++k)
    {
        const int x = curveX(frequencies[k]);
        // The response grid has far more points than the plot has columns, so only the first point
        // in each pixel column is kept.
        if (x == previous_x)
            continue;
        previous_x = x;
        path.lineTo(static_cast<float>(x), static_cast<float>(curveY(magnitudeAt(k))));
    }
    return path;
}

void KvFilterGraph::drawCurve(juce::Graphics& g, const juce::Array<double>& frequencies,
                              const juce::Array<double>& magnitudes, const juce::Colour& colour, float thickness) const
{
    const juce::Path path = makeCurvePath(frequencies, magnitudes);
    // A path with a start point but no line counts as empty too, so a curve within one pixel
    // column is not drawn.
    if (path.isEmpty())
        return;
    // Restores the clip region on return, so the limit to the plot area does not affect later
    // drawing.
    juce::Graphics::ScopedSaveState state(g);
    const auto area = getPlotArea();
    g.reduceClipRegion(juce::Rectangle<int>::leftTopRightBottom(
        juce::roundToInt(area.getX()), juce::roundToInt(area.getY()), juce::roundToInt(area.getRight()),
        juce::roundToInt(area.getBottom())));
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void KvFilterGraph::paint(juce::Graphics& g)
{
    const juce::Font& font = styleFont(graph_label_font);
    const float fh = font.getHeight();
    const float w0 = font.getStringWidthFloat("0 dB");
    const auto area = getPlotArea();
    const float x = area.getX();
    const float y = area.getY();
    const float w = area.getWidth();
    const float h = area.getHeight();

    g.setColour(juce::Colours::black);
    g.fillRect(area);
    g.setFont(font);

    const float lo = m_level_grid.getFirst();
    const float hi = m_level_grid.getLast();
    for (int i = 0; i < m_level_grid.size(); ++i)
    {
        // Must stay the same mapping as curveY, or the curves would be read against the wrong
        // level.
        const float ly = (hi - m_level_grid[i]) * (h - 30.0f) / (hi - lo) + y + 15.0f;
        g.setColour(styleColour(graph_line_colour));
        g.fillRect(x, ly, w, 1.0f);
        g.setColour(styleColour(graph_tick_colour));
        g.fillRect(x, ly, 5.0f, 1.0f);
        g.fillRect(x + w - 5.0f, ly, 5.0f, 1.0f);
        const int top = static_cast<int>(ly - fh / 2.0f + 1.0f);
        g.drawText(m_level_labels_left[i], static_cast<int>(x - static_cast<float>(static_cast<int>(w0)) - 3.0f), top,
                   static_cast<int>(w0), static_cast<int>(fh), juce::Justification::centredRight, true);
        g.drawText(m_level_labels_right[i], static_cast<int>(x + w + 3.0f), top, static_cast<int>(w0),
                   static_cast<int>(fh), juce::Justification::centredLeft, true);
    }
    // The level formula for 0 dB, moved up by one pixel and drawn two high. In a plot 180 high it
    // covers 89 to 91, thickening the thin line already drawn at 90.
    const float z = hi * (h - 30.0f) / (hi - lo) + y + 15.0f - 1.0f;
    g.setColour(styleColour(graph_line_colour));
    g.fillRect(x, z, w, 2.0f);
    g.setColour(styleColour(graph_tick_colour));
    g.fillRect(x, z, 5.0f, 2.0f);
    g.fillRect(x + w - 5.0f, z, 5.0f, 2.0f);

    for (int i = 0; i < m_frequency_grid.size(); ++i)
    {
        const float fx = gridLineX(i);
        g.setColour(styleColour(graph_line_colour));
        g.fillRect(fx, y, 1.0f, h);
        g.setColour(styleColour(graph_tick_colour));
        g.fillRect(fx, y + h - 5.0f, 1.0f, 5.0f);
        // Labels are drawn with one pixel more than their measured width, as slack for rounding.
        const auto bounds = getFrequencyLabelBounds(i);
        if (!bounds.isEmpty())
            g.drawText(frequencyLabelText(i), bounds.withWidth(bounds.getWidth() + 1.0f),
                       juce::Justification::centredTop, false);
    }

    // The curves come last so that they lie over the grid, with the filter curve on top of the
    // elliptic one.
    drawCurve(g, m_elliptic_frequencies, m_elliptic_magnitudes, styleColour(graph_elliptic_colour), 1.0f);
    drawCurve(g, m_filter_frequencies, m_filter_magnitudes, styleColour(graph_curve_colour), 1.5f);
}
} // namespace KV::UI
