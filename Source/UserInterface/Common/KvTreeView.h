#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KV::UI
{
// A tree view that owns its root item and never leaves a row on an item it
// deletes. The framework keeps the row a mouse button is held on (a click
// held, a drag) through any change of the tree, and takes a row away with its
// item only when the item is deleted while still in the tree: a root swapped
// out and deleted afterwards would leave that row reading freed memory. So an
// old item that still has a row is deleted inside the tree, and its row goes
// with it. Rows are dragged within the view; a drag begun from a row that
// goes ends there: its image goes at once and nothing is dropped.
class KvTreeView : public juce::TreeView, public juce::DragAndDropContainer
{
public:
    explicit KvTreeView(const juce::String& name = {});
    ~KvTreeView() override;

    // Shows the new root (none when null) and deletes the old root with all
    // its items.
    void replaceRootItem(std::unique_ptr<juce::TreeViewItem> root);

private:
    // The root changes only through replaceRootItem.
    using juce::TreeView::deleteRootItem;
    using juce::TreeView::setRootItem;

    void deleteItems(std::unique_ptr<juce::TreeViewItem> items);
    // The first item of the branch, the branch first, that has a row.
    juce::TreeViewItem* findItemWithRow(juce::TreeViewItem* branch) const;

    std::unique_ptr<juce::TreeViewItem> m_root;
};
} // namespace KV::UI
