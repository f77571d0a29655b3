#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/Presets/detail/KvPreset.h"

namespace KV::UI
{
// One preset of the tree. A user preset can be dragged (its description is
// its index in the group) and renamed in place.
class KvPresetTreeViewItemPreset : public juce::TreeViewItem
{
public:
    explicit KvPresetTreeViewItemPreset(KV::Preset::KvPreset::Ptr preset);

    KV::Preset::KvPreset::Ptr getPreset() const { return m_preset; }
    juce::String getPresetTitle() const;
    // Stores the new name through the preset handler, under a read try-lock.
    void setPresetTitle(const juce::String& title);

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 30; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemDoubleClicked(const juce::MouseEvent&) override;
    void itemSelectionChanged(bool is_now_selected) override;
    juce::var getDragSourceDescription() override;

private:
    KV::Preset::KvPreset::Ptr m_preset;
};
} // namespace KV::UI
