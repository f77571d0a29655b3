/*
 * Draws the playhead as a thin line below a head icon, using one of three coloured copies made
 * once in the constructor. setDragging switches the copy and asks for the repaint that shows it.
 */
#include "UserInterface/Sections/Waveform/KvPlayhead.h"

#include "UserInterface/Sections/Waveform/KvWaveformDrawing.h"

namespace KV::UI
{
KvPlayhead::KvPlayhead()
{
    const auto& head = styleDrawable(5);
    const int colours[3] = {3, 1, 2};
    for (std::size_t i = 0; i < m_head_drawables.size(); ++i)
        m_head_drawables[i] = recolouredCopy(head, styleColour(colours[i]));
}

KvPlayhead::~KvPlayhead() = default;

void KvPlayhead::setDragging(bool dragging)
{
    m_dragging = dragging;
    repaint();
}

void KvPlayhead::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float d = styleDimension(21);

    g.setColour(styleColour(35));
    // Runs from 15 down to 3 above the bottom: a height of 100 gives 82, one below 18 gives zero.
    g.fillRect(juce::Rectangle<float>(std::floor(w * 0.5f), 15.0f, 1.0f, std::max(0.0f, h - 3.0f - 15.0f)));

    const std::size_t state = !isEnabled() ? 0 : (m_dragging ? 2 : 1);
    if (const auto& head = m_head_drawables[state])
        head->drawWithin(g, juce::Rectangle<float>((w - d) * 0.5f, 0.0f, d, d), juce::RectanglePlacement(0), 1.0f);
}
} // namespace KV::UI
