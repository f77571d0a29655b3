#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A panel of control groups; it rebuilds its data-bound controls in
// updateControls (titles, clearControls, addControl).
class KvControlSet : public juce::Component, public KvUIComponent
{
public:
    ~KvControlSet() override = default;
    virtual void updateControls() = 0;
};
} // namespace KV::UI
