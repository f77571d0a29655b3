#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The stereo level meter beside the waveform. So far it shows its name and traces the calls it gets.
class KvMeterSection final : public juce::Component
{
public:
    KvMeterSection() { setName("KvMeterSection"); }

    // Clears the two per-channel clip latches.
    void resetClipIndicators() { tracePlaceholderCall("KvMeterSection::resetClipIndicators"); }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
