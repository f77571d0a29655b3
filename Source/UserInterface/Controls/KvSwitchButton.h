#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// An on/off slide switch; a click toggles it.
class KvSwitchButton : public juce::Button, public KvUIComponent
{
public:
    KvSwitchButton();

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace KV::UI
