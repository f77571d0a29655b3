#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "Components/ProjectData/Typewrapper/ItemGroupLocationInfo.h"
#include "Components/ProjectData/Typewrapper/ItemGroupLocationInfo2.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataHierachyNode.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemIdGroup.h"

namespace KV::Data
{
// Learns, while records are constructed, which item ids each record holds and
// how the records nest, and keeps this as a tree of item groups. Reached as
// Orlisk::Lib::Util::Singleton<KvProjectDataItemGroupHandler>::getInstance().
//
// Records may be built on several threads at once: the tree is guarded by one
// lock, and the node of the record being built is kept per thread, so a
// record's begin, values and end always see the same current node.
class KvProjectDataItemGroupHandler
{
public:
    using NodePtr = KvProjectDataHierachyNode::Ptr;
    using NodePredicate = std::function<NodePtr(const NodePtr&)>;

    KvProjectDataItemGroupHandler() = default;
    KvProjectDataItemGroupHandler(const KvProjectDataItemGroupHandler&) = delete;
    KvProjectDataItemGroupHandler& operator=(const KvProjectDataItemGroupHandler&) = delete;

    static KvProjectDataItemGroupHandler& getInstance();

    void dataClassBegin(const ItemGroupLocationInfo& info);
    void dataClassEnd(const ItemGroupLocationInfo& info);
    void dataSubClassBegin(const ItemGroupLocationInfo2& info);
    void dataSubClassEnd(const ItemGroupLocationInfo2& info);
    void dataBaseClassBegin(const ItemGroupLocationInfo& info) { dataClassBegin(info); }
    void dataBaseClassEnd(const ItemGroupLocationInfo& info) { dataClassEnd(info); }

    // Called by every typed value's constructor with its item id.
    void addItemToCurrentGroup(ItemId item);

    // The item group of the record being built on this thread; reports a
    // failed precondition and returns an empty pointer when there is none.
    KvProjectDataItemIdGroup::Ptr getCurrentGroup();

    // The node of a group, or an empty pointer when none was built.
    NodePtr getGroupNode(ItemGroupId group) const;

    // Whether the item belongs to a record built inside a record of the group,
    // at any depth. The group's own items are not searched; a group without a
    // node holds nothing.
    bool isItemInHierachy(ItemGroupId group, ItemId item) const;

    // Whether the item was recorded for the group's own node.
    bool isItemInGroup(ItemGroupId group, ItemId item) const;

    // Whether the group's node is the node of ancestor or lies below it.
    bool isGroupInHierachy(ItemGroupId ancestor, ItemGroupId group) const;

    // Depth first, a node before its children, children in the order added.
    static NodePtr findNode(const NodePtr& node, const NodePredicate& predicate);

    // Writes the tree to the log, one line per root.
    void logGroupHierarchy() const;
    // The lines logGroupHierarchy writes.
    std::vector<std::string> getGroupHierarchyTexts() const;

    std::vector<ItemGroupId> getKnownGroupIds() const;

    // Forgets the learnt tree and this thread's current node, so that a test
    // starts from an empty tree. Only while no record is being built.
    void clear();

private:
    static NodePtr findNodeUnlocked(const NodePtr& node, const NodePredicate& predicate);
    NodePtr getGroupNodeUnlocked(ItemGroupId group) const;
    bool isKnownUnlocked(ItemGroupId group) const;
    // Returns false when the end did not match the current group.
    bool dataClassEndUnlocked(ItemGroupId group);

    // Recursive: a predicate handed to findNode may ask the handler again.
    mutable std::recursive_mutex m_mutex;
    std::map<ItemGroupId, NodePtr> m_root_nodes;
    std::vector<ItemGroupId> m_known_group_ids;
};
} // namespace KV::Data
