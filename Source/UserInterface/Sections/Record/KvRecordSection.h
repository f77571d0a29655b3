#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// The disc view of the main window; so far only the parent of the dialogs
// opened over it.
class KvRecordSection final : public juce::Component
{
};
} // namespace KV::UI
