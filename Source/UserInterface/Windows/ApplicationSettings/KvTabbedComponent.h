#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// Tabs drawn on the window's background: no fill and no outline, only a
// 2-pixel line under the tab bar, 10 pixels in from each side.
class KvTabbedComponent : public juce::TabbedComponent, public KvUIComponent
{
public:
    explicit KvTabbedComponent(juce::TabbedButtonBar::Orientation orientation);
    ~KvTabbedComponent() override;

    void paint(juce::Graphics& g) override;
};
} // namespace KV::UI
