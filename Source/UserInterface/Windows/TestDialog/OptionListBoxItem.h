#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "UserInterface/Windows/TestDialog/OptionlistToggleButton.h"

namespace KV::UI
{
// One row of an option list: a tick box with the option's name. Every set or
// click of the tick box is reported with the row's index.
class OptionListBoxItem final : public juce::Component
{
public:
    OptionListBoxItem(const juce::String& name, int index, bool initialState);
    ~OptionListBoxItem() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void focusGained(FocusChangeType) override {}

    // Sets the tick without a click and reports the state (also when unchanged).
    void setOptionState(bool state);
    void setFocusCallback(std::function<void()> callback);
    bool getOptionState() const { return m_button.getToggleState(); }

    std::function<void(int, bool)> m_state_callback;

private:
    int m_index;
    OptionlistToggleButton m_button;
};
} // namespace KV::UI
