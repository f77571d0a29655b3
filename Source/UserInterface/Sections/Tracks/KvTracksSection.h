#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The tracks tree of the main window. Its commands only trace their call so far.
class KvTracksSection final : public juce::Component
{
public:
    KvTracksSection() { setName("KvTracksSection"); }

    void handleCommandAddSide() { tracePlaceholderCall("KvTracksSection::handleCommandAddSide"); }
    void handleCommandAddTracks() { tracePlaceholderCall("KvTracksSection::handleCommandAddTracks"); }
    void handleCommandDeleteItems() { tracePlaceholderCall("KvTracksSection::handleCommandDeleteItems"); }
    void handleCommandEditTitle() { tracePlaceholderCall("KvTracksSection::handleCommandEditTitle"); }
    void handleCommandShowEffects() { tracePlaceholderCall("KvTracksSection::handleCommandShowEffects"); }
    void handleCommandSelectAllTracks() { tracePlaceholderCall("KvTracksSection::handleCommandSelectAllTracks"); }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
