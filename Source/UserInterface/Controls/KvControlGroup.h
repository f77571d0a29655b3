#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"

namespace KV::UI
{
// A title row with a separator, then the group's controls in a column or a
// row; the group owns its controls and gives itself the height they need.
class KvControlGroup : public juce::Component, public KvUIComponent
{
public:
    KvControlGroup();
    ~KvControlGroup() override;

    void setGroupTitle(const juce::String& title);
    // Before adding controls: the size recorded depends on the layout then.
    void setHorizontalLayout(bool horizontal) { m_horizontal = horizontal; }
    // Column: the height, or 35 below 1. Row: the width, 0 or less meaning
    // the control sizes itself.
    void addControl(juce::Component* control, int size);
    void clearControls();
    void setHelpAnchor(juce::String anchor);

    int getNumControls() const { return m_controls.size(); }
    juce::Component* getControl(int index) const { return m_controls[index]; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::OwnedArray<juce::Component> m_controls;
    bool m_horizontal = false;
    juce::Label m_title_label;
    KvDrawableButton m_help_button;
    juce::Array<int> m_control_sizes;
    int m_row_height = 35;
};
} // namespace KV::UI
