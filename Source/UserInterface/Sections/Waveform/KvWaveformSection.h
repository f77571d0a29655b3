#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The waveform of the main window. Zooming only traces its call so far.
class KvWaveformSection final : public juce::Component
{
public:
    KvWaveformSection() { setName("KvWaveformSection"); }

    // Moves the playhead to the play position.
    void updatePlayhead() { tracePlaceholderCall("KvWaveformSection::updatePlayhead"); }
    // True shows the analog-preview thumbnails, false the digital master's.
    void setPreviewMode(bool preview) { tracePlaceholderCall(preview ? "KvWaveformSection::setPreviewMode true" : "KvWaveformSection::setPreviewMode false"); }

    void zoom(bool zoom_in, bool full)
    {
        tracePlaceholderCall(full ? "KvWaveformSection::zoom full" : zoom_in ? "KvWaveformSection::zoom in"
                                                                             : "KvWaveformSection::zoom out");
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
