#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KV::UI
{
// The tick box of an option row; tells when it gains the keyboard focus.
class OptionlistToggleButton final : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;

    std::function<void()> m_focus_callback;

protected:
    // Replaces the button's own focus handling: a focus change does not repaint.
    void focusGained(FocusChangeType) override
    {
        if (m_focus_callback)
            m_focus_callback();
    }
};
} // namespace KV::UI
