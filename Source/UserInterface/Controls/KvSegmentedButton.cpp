/*
 * Paints one segment of a joined row of buttons, where position 0 is the left end, 1 a middle
 * piece and 2 the right end. The toggle state selects the fill and the brightness of the text. A
 * position outside 0 to 2 gets its text but no fill.
 */
#include "UserInterface/Controls/KvSegmentedButton.h"

#include <algorithm>

namespace KV::UI
{
KvSegmentedButton::KvSegmentedButton(const juce::String& name, int position)
    : juce::Button(name), m_position(position)
{
}

void KvSegmentedButton::paintButton(juce::Graphics& g, bool, bool)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The first segment reaches under its right neighbour.
    const juce::Rectangle<float> a =
        m_position == 0 ? juce::Rectangle<float>(1.0f, 1.0f, std::max(w - 2.0f, 0.0f) + 1.5f, std::max(h - 2.0f, 0.0f))
                        : juce::Rectangle<float>(0.5f, 1.0f, std::max(w - 1.0f, 0.0f), std::max(h - 2.0f, 0.0f));
    const bool on = getToggleState();
    g.setColour(styleColour(on ? 9 : 8));
    // An end piece needs different corners left and right, so it is built from two overlapping
    // shapes, each two thirds wide. The rectangle drawn last covers their inner corners.
    const float t = a.getWidth() / 3.0f;
    const float u = (a.getWidth() + a.getWidth()) / 3.0f;
    if (m_position == 0 || m_position == 2)
    {
        g.fillRoundedRectangle(a.getX(), a.getY(), u, a.getHeight(), m_position == 0 ? 3.0f : 1.0f);
        g.fillRoundedRectangle(a.getWidth() - u, a.getY(), u, a.getHeight(), m_position == 0 ? 1.0f : 3.0f);
        g.fillRect(a.getX() + t - 2.0f, a.getY() + 1.0f, t + 4.0f, a.getHeight() - 2.0f);
    }
    else if (m_position == 1)
    {
        g.fillRoundedRectangle(a, 1.0f);
    }
    // A disabled segment uses one text colour whether it is on or off.
    const juce::Colour text =
        isEnabled() ? styleColour(1).withMultipliedBrightness(on ? 1.1f : 0.9f) : styleColour(3);
    g.setColour(text);
    g.setFont(styleFont(3));
    g.drawText(getButtonText(), a, juce::Justification::centred, true);
}
} // namespace KV::UI
