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
    void handleCommandAddSide() { tracePlaceholderCall("KvTracksSection::handleCommandAddSide"); }
    void handleCommandAddTracks() { tracePlaceholderCall("KvTracksSection::handleCommandAddTracks"); }
    void handleCommandDeleteItems() { tracePlaceholderCall("KvTracksSection::handleCommandDeleteItems"); }
    void handleCommandEditTitle() { tracePlaceholderCall("KvTracksSection::handleCommandEditTitle"); }
    void handleCommandShowEffects() { tracePlaceholderCall("KvTracksSection::handleCommandShowEffects"); }
    void handleCommandSelectAllTracks() { tracePlaceholderCall("KvTracksSection::handleCommandSelectAllTracks"); }
};
} // namespace KV::UI
