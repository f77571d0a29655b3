/*
 * Draws a slide switch whose fill colour and knob side follow the toggle state, which the
 * framework flips on a click.
 */
#include "UserInterface/Controls/KvSwitchButton.h"

#include <algorithm>

namespace KV::UI
{
KvSwitchButton::KvSwitchButton() : juce::Button("Switch")
{
    setClickingTogglesState(true);
}

void KvSwitchButton::paintButton(juce::Graphics& g, bool, bool)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const bool on = getToggleState();
    const float ty = (h - 11.0f) * 0.5f;
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(0.0f, ty, w, 11.0f, 5.5f);
    g.setColour(styleColour(on ? 1 : 3));
    // The inner track leaves a black rim of 1; the maximum keeps its width from going negative on
    // a very narrow button.
    g.fillRoundedRectangle(1.0f, ty + 1.0f, std::max(w - 2.0f, 0.0f), 9.0f, 4.5f);
    // At width 40 the knob starts at 26 when on, at 0 when off.
    const float kx = on ? w - 14.0f : 0.0f;
    const float ky = (h - 14.0f) * 0.5f;
    g.setColour(styleColour(12));
    g.fillEllipse(kx, ky, 14.0f, 14.0f);
    g.setColour(styleColour(8));
    g.fillEllipse(kx + 1.0f, ky + 1.0f, 12.0f, 12.0f);
}
} // namespace KV::UI
