#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The transport bar under the disc view. So far it shows its name and traces the calls it gets.
class KvTransportControlSection final : public juce::Component
{
public:
    KvTransportControlSection() { setName("KvTransportControlSection"); }

    // Shows the play position unless the time display is being edited.
    void updateTimeDisplay() { tracePlaceholderCall("KvTransportControlSection::updateTimeDisplay"); }
    // Opens the editor of the time display.
    void showTimestampEditor() { tracePlaceholderCall("KvTransportControlSection::showTimestampEditor"); }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
