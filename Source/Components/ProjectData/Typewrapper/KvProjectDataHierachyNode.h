/*
 * Holds one item group's place in the tree together with the item ids recorded for it. Ownership
 * runs downwards only, from a node to its children, so whoever holds a root keeps the whole tree
 * below it alive.
 */
#pragma once

#include <memory>
#include <vector>

#include "Components/ProjectData/Typewrapper/ItemGroupLocationInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemIdGroup.h"

namespace KV::Data
{
// One node of the item-group tree. Parent and root are held weakly, so the
// tree holds no reference cycle; the children own their nodes.
class KvProjectDataHierachyNode : public ItemGroupLocationInfo
{
public:
    using Ptr = std::shared_ptr<KvProjectDataHierachyNode>;

    KvProjectDataHierachyNode(const ItemGroupLocationInfo& info, const Ptr& parent)
        : ItemGroupLocationInfo(info),
          m_parent(parent),
          m_item_id_group(std::make_shared<KvProjectDataItemIdGroup>(info.m_group_id))
    {
    }
    ~KvProjectDataHierachyNode() override = default;

    Ptr getParent() const { return m_parent.lock(); }
    Ptr getRoot() const { return m_root.lock(); }
    void setRoot(const Ptr& root) { m_root = root; }
    // True for a node made with an empty parent, and also for one whose parent has been destroyed.
    bool isRoot() const { return m_parent.expired(); }

    const KvProjectDataItemIdGroup::Ptr& getItemIdGroup() const noexcept { return m_item_id_group; }
    const std::vector<Ptr>& getChildren() const noexcept { return m_children; }
    void addChild(const Ptr& child) { m_children.push_back(child); }

private:
    std::weak_ptr<KvProjectDataHierachyNode> m_parent;
    // Weak because a root is given itself here; an owning pointer would keep it alive for good.
    std::weak_ptr<KvProjectDataHierachyNode> m_root;
    KvProjectDataItemIdGroup::Ptr m_item_id_group;
    std::vector<Ptr> m_children;
};
} // namespace KV::Data
