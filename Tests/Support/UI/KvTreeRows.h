#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::Test
{
namespace detail
{
inline int countRowsOfItems(const juce::TreeView& tree, const juce::TreeViewItem* item)
{
    if (item == nullptr)
        return 0;
    int rows = tree.getItemComponent(item) != nullptr ? 1 : 0;
    for (int i = 0; i < item->getNumSubItems(); ++i)
        rows += countRowsOfItems(tree, item->getSubItem(i));
    return rows;
}
} // namespace detail

// The rows the tree view holds that belong to no item of its tree: rows left
// on items it let go (each row of the framework is a child of the view's
// content and stands for one item).
inline int rowsOfNoItem(const juce::TreeView& tree)
{
    const auto* content = tree.getViewport()->getViewedComponent();
    return content->getNumChildComponents() - detail::countRowsOfItems(tree, tree.getRootItem());
}
} // namespace KV::Test
