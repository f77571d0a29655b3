#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A knob turned by dragging vertically, holding a value 0..1 (200 pixels for
// the whole range, 1000 with Shift). The owner binds it through
// onValueChange: it gets the chosen position and returns the one to show;
// `final` is false while dragging, true on the release after a drag that
// moved the value and on a double click (the default value).
class KvRotaryKnob : public juce::Button, public KvUIComponent
{
public:
    KvRotaryKnob();
    ~KvRotaryKnob() override;

    std::function<double(double value, bool final)> onValueChange;

    void setValue(double value);
    double getValue() const noexcept { return m_value; }
    void setDefaultValue(double value);
    // 0 or 1 is continuous; n of 2 or more gives n equally spaced positions.
    void setNumberOfSteps(int steps);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    double commit(double value);

    int m_press_y = 0;
    int m_reference_y = 0;
    double m_value = 0.5;
    double m_default_value = 0.5;
    int m_steps = 0;
    // Whether a drag since the press moved the value: only then does the
    // release commit.
    bool m_moved = false;
};
} // namespace KV::UI
