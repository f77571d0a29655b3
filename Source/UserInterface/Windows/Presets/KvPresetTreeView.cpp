/*
 * Carries the selection from the tree's items to the callback in onPresetSelected, and finds items
 * and row components for the rest of the dialog. An item whose selection changes calls
 * notifySelectionChanged, which asks the tree what is selected now and passes that preset on.
 * selectPreset ends on the same path, because it selects with notification.
 */
#include "UserInterface/Windows/Presets/KvPresetTreeView.h"

#include "UserInterface/Windows/Presets/KvPresetTreeViewComponentPreset.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"

namespace KV::UI
{
KvPresetTreeView::KvPresetTreeView() : KvTreeView(juce::String())
{
}

KvPresetTreeView::~KvPresetTreeView()
{
    // The items report selection changes to this view; they go first.
    replaceRootItem(nullptr);
}

void KvPresetTreeView::notifySelectionChanged()
{
    // An empty std::function throws when called, so nothing is reported until an owner has set the
    // callback.
    if (!onPresetSelected)
        return;
    if (getNumSelectedItems() == 0)
    {
        onPresetSelected(nullptr);
        return;
    }
    if (auto* item = dynamic_cast<KvPresetTreeViewItemPreset*>(getSelectedItem(0)))
        onPresetSelected(item->getPreset());
}

KvPresetTreeViewItemPreset* KvPresetTreeView::findPresetItem(const KV::Preset::PresetId& id)
{
    // Rows exist only for items whose parents are open, so a preset inside a collapsed group is
    // not found here.
    const int rows = getNumRowsInTree();
    for (int row = 0; row < rows; ++row)
        if (auto* item = dynamic_cast<KvPresetTreeViewItemPreset*>(getItemOnRow(row)))
            if (item->getPreset()->getId() == id)
                return item;
    return nullptr;
}

KV::Preset::KvPreset::Ptr KvPresetTreeView::getPreset(const KV::Preset::PresetId& id)
{
    if (id == KV::Preset::PresetId::null())
        return nullptr;
    auto* item = findPresetItem(id);
    return item != nullptr ? item->getPreset() : nullptr;
}

void KvPresetTreeView::selectPreset(const KV::Preset::PresetId& id)
{
    // Other selected items are deselected first, so the first selected item is the one to report.
    if (auto* item = findPresetItem(id))
        item->setSelected(true, true, juce::sendNotification);
}

KvPresetTreeViewComponentPreset* KvPresetTreeView::findRowComponent(const juce::TreeViewItem* item) const
{
    // The framework wraps the item's own component in a row component of its own.
    auto* shown = item != nullptr ? getItemComponent(item) : nullptr;
    if (shown == nullptr)
        return nullptr;
    if (auto* row = dynamic_cast<KvPresetTreeViewComponentPreset*>(shown))
        return row;
    for (auto* child : shown->getChildren())
        if (auto* row = dynamic_cast<KvPresetTreeViewComponentPreset*>(child))
            return row;
    return nullptr;
}
} // namespace KV::UI
