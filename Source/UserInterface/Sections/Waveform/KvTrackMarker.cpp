/*
 * Paints a track's flag, title and dashed line inside bounds set by its owner. The line hangs from
 * the flag's centre, half a flag from the left edge, so the owner has to place that point on the
 * track's start.
 */
#include "UserInterface/Sections/Waveform/KvTrackMarker.h"

#include <cmath>

#include "UserInterface/Sections/Waveform/KvWaveformDrawing.h"

namespace KV::UI
{
KvTrackMarker::KvTrackMarker(const juce::String& title, int startSample)
    : m_title(title), m_start_sample(startSample), m_flag_drawable(recolouredCopy(styleDrawable(4), styleColour(2)))
{
}

KvTrackMarker::~KvTrackMarker() = default;

void KvTrackMarker::paint(juce::Graphics& g)
{
    g.setFont(styleFont(18));
    const float d = styleDimension(20);

    if (m_flag_drawable)
        m_flag_drawable->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, d, d),
                                    juce::RectanglePlacement::fillDestination, isEnabled() ? 1.0f : 0.7f);

    // The title starts two pixels after the flag, and the same number is its box height: a flag of
    // 16 gives 18 for both.
    const int x = static_cast<int>(std::nearbyint(d)) + 2;
    g.setColour(styleColour(2));
    g.drawText(m_title, juce::Rectangle<int>(x, -1, getWidth() - x, x), juce::Justification(9), true);

    const float line_x = d * 0.5f;
    const float bottom = static_cast<float>(getHeight()) - 3.0f;
    if (bottom > d)
    {
        const float dashes[2] = {1.0f, 2.0f};
        g.drawDashedLine(juce::Line<float>(line_x, d, line_x, bottom), dashes, 2, 1.0f);
    }
}
} // namespace KV::UI
