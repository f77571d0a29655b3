#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// One segment of a segmented control; position 0 is rounded on the left,
// 2 on the right, 1 (a middle segment) on neither side.
class KvSegmentedButton : public juce::Button, public KvUIComponent
{
public:
    KvSegmentedButton(const juce::String& name, int position);

    int getPosition() const noexcept { return m_position; }

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    int m_position;
};
} // namespace KV::UI
