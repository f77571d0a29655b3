#include "UserInterface/Common/KvTreeView.h"

namespace KV::UI
{
namespace
{
// Stands in as the root while old items are deleted from a tree left without
// one: only inside a tree does an item's deletion take its row away.
class KvTreeViewStandInRoot final : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
};
} // namespace

KvTreeView::KvTreeView(const juce::String& name) : juce::TreeView(name)
{
}

KvTreeView::~KvTreeView()
{
    replaceRootItem(nullptr);
}

void KvTreeView::replaceRootItem(std::unique_ptr<juce::TreeViewItem> root)
{
    auto old = std::move(m_root);
    m_root = std::move(root);
    // The framework lays the tree out at once and drops the rows of the old
    // items, all but one that a mouse button is held on.
    juce::TreeView::setRootItem(m_root.get());
    deleteItems(std::move(old));
}

void KvTreeView::deleteItems(std::unique_ptr<juce::TreeViewItem> items)
{
    std::unique_ptr<KvTreeViewStandInRoot> stand_in;
    while (items != nullptr)
    {
        auto* shown = findItemWithRow(items.get());
        if (shown == nullptr)
            break;
        std::unique_ptr<juce::TreeViewItem> taken;
        if (shown == items.get())
        {
            taken = std::move(items);
        }
        else
        {
            // Out of the old branch, which is no tree's: nothing is laid out.
            shown->getParentItem()->removeSubItem(shown->getIndexInParent(), false);
            taken.reset(shown);
        }
        auto* host = getRootItem();
        if (host == nullptr)
        {
            stand_in = std::make_unique<KvTreeViewStandInRoot>();
            juce::TreeView::setRootItem(stand_in.get());
            host = stand_in.get();
        }
        // The item's deletion inside the tree takes its row (and what the
        // row holds) away; the tree is laid out again later, without it.
        host->addSubItem(taken.release());
        host->removeSubItem(host->getNumSubItems() - 1, true);
        // A drag under way came from that row: it no longer follows the
        // pointer and drops nothing when the button is let go.
        if (isDragAndDropActive())
            setCurrentDragImage(juce::ScaledImage());
    }
    if (stand_in != nullptr)
        juce::TreeView::setRootItem(nullptr);
}

juce::TreeViewItem* KvTreeView::findItemWithRow(juce::TreeViewItem* branch) const
{
    if (getItemComponent(branch) != nullptr)
        return branch;
    for (int i = 0; i < branch->getNumSubItems(); ++i)
        if (auto* found = findItemWithRow(branch->getSubItem(i)))
            return found;
    return nullptr;
}
} // namespace KV::UI
