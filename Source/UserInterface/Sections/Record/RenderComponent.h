#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The offscreen renderer of the disc picture. So far it shows its name and traces the calls it gets.
class RenderComponent final : public juce::Component
{
public:
    RenderComponent() { setName("RenderComponent"); }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
