#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include "Infrastructure/Common/KvCommandIdentifier.h"

namespace KV::UI
{
// Menu-item descriptions by command id. The menu bar owns one; its menus take
// their items from the command manager, not from here. Message thread only.
class KvMenuItemMap
{
public:
    // Keeps the first record of an id; a key code of 0 or less adds no key press.
    void addItem(KvCommandIdentifier id, const juce::String& short_name, const juce::String& description, int flags,
                 int key_code, juce::ModifierKeys modifiers);
    // The id's record. A missing id is a failed check and gets the one empty
    // record the map keeps for that case (never an entry of another id).
    juce::ApplicationCommandInfo& getItem(KvCommandIdentifier id);

private:
    std::map<int, juce::ApplicationCommandInfo> m_items;
    juce::ApplicationCommandInfo m_missing_item{0};
};
} // namespace KV::UI
