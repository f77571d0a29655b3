/*
 * Turns vertical mouse movement into a position from 0 to 1 and draws it as a rotated mark. Drag
 * steps go to onValueChange directly and final values through commit; in both cases the position
 * it returns, clamped, is what the knob keeps. setValue does not call back, so an owner can move
 * the knob without causing a write.
 */
#include "UserInterface/Controls/KvRotaryKnob.h"

#include <algorithm>
#include <cmath>

namespace KV::UI
{
KvRotaryKnob::KvRotaryKnob() : juce::Button("RotaryKnob")
{
}

KvRotaryKnob::~KvRotaryKnob() = default;

void KvRotaryKnob::setValue(double value)
{
    m_value = std::clamp(value, 0.0, 1.0);
    repaint();
}

void KvRotaryKnob::setDefaultValue(double value)
{
    m_default_value = std::clamp(value, 0.0, 1.0);
}

void KvRotaryKnob::setNumberOfSteps(int steps)
{
    m_steps = std::max(steps, 0);
}

void KvRotaryKnob::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    m_press_y = event.getScreenY();
    m_reference_y = m_press_y;
    m_moved = false;
}

void KvRotaryKnob::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    const int y = event.getScreenY();
    const double per_pixel = event.mods.isShiftDown() ? 0.001 : 0.005;
    // Screen y grows downwards, so moving up raises the value: 20 pixels up from 0.5 gives 0.6, or
    // 0.52 with Shift.
    double v = std::clamp(m_value - (y - m_reference_y) * per_pixel, 0.0, 1.0);
    // A single step leaves no interval to quantise to: continuous.
    if (m_steps > 1)
        v = std::round(v * (m_steps - 1)) / (m_steps - 1);
    // The reference point stays put here, so small movements add up until they reach the next
    // step. With 5 steps, leaving 0.5 for 0.75 takes about 25 pixels.
    if (v == m_value)
        return;
    if (onValueChange)
        v = onValueChange(v, false);
    m_value = std::clamp(v, 0.0, 1.0);
    m_moved = true;
    repaint();
    m_reference_y = y;
}

void KvRotaryKnob::mouseUp(const juce::MouseEvent&)
{
    if (!isEnabled() || !m_moved)
        return;
    m_moved = false;
    m_value = commit(m_value);
    repaint();
}

void KvRotaryKnob::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    m_moved = false;
    m_value = commit(m_default_value);
    repaint();
}

double KvRotaryKnob::commit(double value)
{
    return std::clamp(onValueChange ? onValueChange(value, true) : value, 0.0, 1.0);
}

void KvRotaryKnob::paintButton(juce::Graphics& g, bool, bool)
{
    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth();
    const float h = area.getHeight();
    g.setColour(styleColour(12));
    g.fillEllipse(area);
    g.setColour(styleColour(8));
    g.fillEllipse(1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f));
    // The mark is drawn at the top and turned about the centre: 0 gives -135 degrees, 0.5 points
    // straight up and 1 gives +135 degrees.
    const auto angle = static_cast<float>((m_value - 0.5) * 1.5 * juce::MathConstants<double>::pi);
    g.addTransform(juce::AffineTransform::rotation(angle, w * 0.5f, h * 0.5f));
    g.setColour(styleColour(isEnabled() ? 1 : 3));
    g.fillRoundedRectangle(w * 0.5f - 1.5f, 3.0f, 3.0f, 6.0f, 1.5f);
}
} // namespace KV::UI
