#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Components/Presets/detail/KvPreset.h"
#include "UserInterface/Common/KvTreeView.h"

namespace KV::UI
{
class KvPresetTreeViewItemPreset;
class KvPresetTreeViewComponentPreset;

// The presets in a factory and a user group. Reports each change of the
// selection to its owner; the owner rebuilds it when the presets change.
class KvPresetTreeView : public KvTreeView
{
public:
    KvPresetTreeView();
    ~KvPresetTreeView() override;

    // Called with the selected preset, or an empty pointer when none is selected.
    std::function<void(KV::Preset::KvPreset::Ptr)> onPresetSelected;

    void notifySelectionChanged();
    KvPresetTreeViewItemPreset* findPresetItem(const KV::Preset::PresetId& id);
    // Empty for the null id or an id the tree does not hold.
    KV::Preset::KvPreset::Ptr getPreset(const KV::Preset::PresetId& id);
    // Selects the preset with notification; an unknown id changes nothing.
    void selectPreset(const KV::Preset::PresetId& id);
    // The row the tree shows for the item, or null while it is not shown.
    KvPresetTreeViewComponentPreset* findRowComponent(const juce::TreeViewItem* item) const;
};
} // namespace KV::UI
