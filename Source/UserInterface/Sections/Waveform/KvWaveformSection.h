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
    void zoom(bool zoom_in, bool full)
    {
        tracePlaceholderCall(full ? "KvWaveformSection::zoom full" : zoom_in ? "KvWaveformSection::zoom in"
                                                                             : "KvWaveformSection::zoom out");
    }
};
} // namespace KV::UI
