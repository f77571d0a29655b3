#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// The hidden root of the preset tree: the factory group, then the user group,
// read from the preset handler when it is built.
class KvPresetTreeViewItemRoot : public juce::TreeViewItem
{
public:
    KvPresetTreeViewItemRoot();

    bool mightContainSubItems() override { return true; }
    bool canBeSelected() const override { return false; }
};
} // namespace KV::UI
