/*
 * Builds a tree of item groups from the begin and end calls made while records are constructed. A
 * begin finds or makes the group's node and pushes it on the calling thread's stack, item ids then
 * go to the top node, and the end pops it. The tree and the list of known groups are shared under
 * one recursive lock, while each thread has its own stack. Lookups by group search from the roots
 * down, so the other queries start from the node found that way.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"

#include <algorithm>

#include "Logging/KvLog.h"
#include "Utilities/KvAssertionControl.h"
#include "Utilities/Singleton.h"

namespace KV::Data
{
namespace
{
// The nodes of the records being built on this thread, innermost last. An
// empty entry stands for a record whose group could not be begun. An end
// returns to the node that was current before its begin.
thread_local std::vector<KvProjectDataHierachyNode::Ptr> t_node_stack;

KvProjectDataHierachyNode::Ptr currentNode()
{
    return t_node_stack.empty() ? nullptr : t_node_stack.back();
}

// Writes what lies below the node; the caller writes the node's own name. Each depth indents by
// three spaces, so at depth 1 a child's plus follows four spaces and its items' dashes follow six.
void appendSubtree(std::string& text, const KvProjectDataHierachyNode::Ptr& node, int depth)
{
    std::string indent;
    for (int i = 0; i < depth; ++i)
        indent += "   ";
    for (const auto& child : node->getChildren())
    {
        text += indent + " + " + std::string(KV::Enum::name(child->getGroupId())) + "\n";
        for (const auto item : child->getItemIdGroup()->getItemIds())
            text += indent + "   - " + std::string(KV::Enum::name(item)) + "\n";
        appendSubtree(text, child, depth + 1);
    }
}
} // namespace

KvProjectDataItemGroupHandler& KvProjectDataItemGroupHandler::getInstance()
{
    return Orlisk::Lib::Util::Singleton<KvProjectDataItemGroupHandler>::getInstance();
}

void KvProjectDataItemGroupHandler::dataClassBegin(const ItemGroupLocationInfo& info)
{
    const ItemGroupId group = info.m_group_id;
    // Held across the check and the insertion, so two threads beginning the same new group cannot
    // both make a node for it.
    std::lock_guard lock(m_mutex);
    const auto current = currentNode();
    if (isKnownUnlocked(group))
    {
        // Re-entered wherever it lies, also from top level, so that records
        // built inside it land in the same place whichever thread came first.
        t_node_stack.push_back(getGroupNodeUnlocked(group));
        return;
    }
    // The first begin fixes where a group lies. If B is first begun inside A, it becomes A's
    // child, and a later B at top level reuses that node instead of becoming a root.
    m_known_group_ids.push_back(group);
    auto node = std::make_shared<KvProjectDataHierachyNode>(info, current);
    if (current)
    {
        current->addChild(node);
    }
    else
    {
        node->setRoot(node);
        m_root_nodes[group] = node;
    }
    t_node_stack.push_back(node);
}

// Pops even when the group does not match, so the stack stays in step with the begins. An empty
// stack, as after clear(), and an empty entry both count as a match.
bool KvProjectDataItemGroupHandler::dataClassEndUnlocked(ItemGroupId group)
{
    if (t_node_stack.empty())
        return true;
    const auto current = currentNode();
    t_node_stack.pop_back();
    return !current || current->getGroupId() == group;
}

void KvProjectDataItemGroupHandler::dataClassEnd(const ItemGroupLocationInfo& info)
{
    // Carried out of the locked block so that a mismatch is reported after this lock is released.
    bool matches = true;
    {
        std::lock_guard lock(m_mutex);
        matches = dataClassEndUnlocked(info.m_group_id);
    }
    if (!matches)
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION,
                                                  "current_group->getGroupId() == info.m_group_id");
}

void KvProjectDataItemGroupHandler::dataSubClassBegin(const ItemGroupLocationInfo2& info)
{
    {
        std::lock_guard lock(m_mutex);
        // The base group must have been begun earlier, on any thread and anywhere in the tree,
        // because its node supplies the items copied below.
        const auto base_node = getGroupNodeUnlocked(info.m_base_group_id);
        if (base_node)
        {
            // Takes the lock a second time on this thread, which the recursive mutex allows, and
            // leaves the derived group's node on top of the stack.
            dataClassBegin(info);
            // The base items once each, first: re-entering adds none again.
            const auto current = currentNode();
            const auto base_items = base_node->getItemIdGroup()->getItemIds();
            for (const auto item : base_items)
                if (current && !current->getItemIdGroup()->containsItemId(item))
                    current->getItemIdGroup()->addItemId(item);
            return;
        }
        // Not begun, but its end marker will still run.
        t_node_stack.push_back(nullptr);
    }
    KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "group_node.operator bool()");
}

void KvProjectDataItemGroupHandler::dataSubClassEnd(const ItemGroupLocationInfo2& info)
{
    dataClassEnd(info);
}

void KvProjectDataItemGroupHandler::addItemToCurrentGroup(ItemId item)
{
    std::lock_guard lock(m_mutex);
    const auto current = currentNode();
    // A value constructed outside any record, or in one whose group could not be begun, is
    // recorded nowhere.
    if (!current)
        return;
    const auto& group = current->getItemIdGroup();
    // Building the same record again offers the same ids, so each is kept only once.
    if (!group->containsItemId(item))
        group->addItemId(item);
}

KvProjectDataItemIdGroup::Ptr KvProjectDataItemGroupHandler::getCurrentGroup()
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto current = currentNode())
            return current->getItemIdGroup();
    }
    KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "m_current_node_ptr.operator bool()");
    return nullptr;
}

bool KvProjectDataItemGroupHandler::isKnownUnlocked(ItemGroupId group) const
{
    return std::find(m_known_group_ids.begin(), m_known_group_ids.end(), group) != m_known_group_ids.end();
}

KvProjectDataItemGroupHandler::NodePtr KvProjectDataItemGroupHandler::getGroupNodeUnlocked(ItemGroupId group) const
{
    const NodePredicate has_group = [group](const NodePtr& node) -> NodePtr {
        return node->getItemIdGroup()->getGroupId() == group ? node : nullptr;
    };
    // Roots are visited in group id order, each searched depth first. As dataClassBegin makes one
    // node per group, the first match is the only one.
    for (const auto& [root_group, root] : m_root_nodes)
        if (auto found = findNodeUnlocked(root, has_group))
            return found;
    return nullptr;
}

KvProjectDataItemGroupHandler::NodePtr KvProjectDataItemGroupHandler::getGroupNode(ItemGroupId group) const
{
    std::lock_guard lock(m_mutex);
    return getGroupNodeUnlocked(group);
}

bool KvProjectDataItemGroupHandler::isItemInHierachy(ItemGroupId group, ItemId item) const
{
    std::lock_guard lock(m_mutex);
    const auto node = getGroupNodeUnlocked(group);
    if (!node)
        return false;
    const NodePredicate holds_item = [item](const NodePtr& candidate) -> NodePtr {
        return candidate->getItemIdGroup()->containsItemId(item) ? candidate : nullptr;
    };
    // Starts at the children to leave out the group's own items. If A holds x and its child B
    // holds y, asking A for y gives true, while asking for x gives false.
    for (const auto& child : node->getChildren())
        if (findNodeUnlocked(child, holds_item))
            return true;
    return false;
}

bool KvProjectDataItemGroupHandler::isItemInGroup(ItemGroupId group, ItemId item) const
{
    std::lock_guard lock(m_mutex);
    const auto node = getGroupNodeUnlocked(group);
    return node && node->getItemIdGroup()->containsItemId(item);
}

bool KvProjectDataItemGroupHandler::isGroupInHierachy(ItemGroupId ancestor, ItemGroupId group) const
{
    // Answered before the tree is consulted, so a group counts as its own ancestor even when it
    // has no node.
    if (ancestor == group)
        return true;
    std::lock_guard lock(m_mutex);
    // Parents were made before their children, so the walk up ends at a root.
    for (auto node = getGroupNodeUnlocked(group); node; node = node->getParent())
        if (node->getGroupId() == ancestor)
            return true;
    return false;
}

// The predicate returns the node to hand back, or an empty pointer to go on; the first non-empty
// result ends the search.
KvProjectDataItemGroupHandler::NodePtr KvProjectDataItemGroupHandler::findNodeUnlocked(const NodePtr& node,
                                                                                       const NodePredicate& predicate)
{
    if (!node)
        return nullptr;
    if (auto found = predicate(node))
        return found;
    for (const auto& child : node->getChildren())
    {
        if (auto found = predicate(child))
            return found;
        if (auto found = findNodeUnlocked(child, predicate))
            return found;
    }
    return nullptr;
}

KvProjectDataItemGroupHandler::NodePtr KvProjectDataItemGroupHandler::findNode(const NodePtr& node,
                                                                               const NodePredicate& predicate)
{
    // Static, so it borrows the singleton's lock; the predicate runs while it is held, and other
    // threads wait until the search ends.
    std::lock_guard lock(getInstance().m_mutex);
    return findNodeUnlocked(node, predicate);
}

std::vector<std::string> KvProjectDataItemGroupHandler::getGroupHierarchyTexts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto& [group, root] : m_root_nodes)
    {
        std::string text(1, '\n');
        text += KV::Enum::name(root->getGroupId());
        text += '\n';
        appendSubtree(text, root, 1);
        text += "\n";
        texts.push_back(std::move(text));
    }
    return texts;
}

void KvProjectDataItemGroupHandler::logGroupHierarchy() const
{
    // The texts are complete before the first is logged, so the tree lock is not held by this call
    // while logging.
    for (const auto& text : getGroupHierarchyTexts())
        KV_LOG(Debug, ProjDataTw, text);
}

// Returns a copy, in the order the groups were first begun.
std::vector<ItemGroupId> KvProjectDataItemGroupHandler::getKnownGroupIds() const
{
    std::lock_guard lock(m_mutex);
    return m_known_group_ids;
}

void KvProjectDataItemGroupHandler::clear()
{
    std::lock_guard lock(m_mutex);
    // Tree and known list must be emptied together: an id still known without a node would make
    // dataClassBegin push an empty entry instead of building the group again.
    m_root_nodes.clear();
    m_known_group_ids.clear();
    t_node_stack.clear();
}
} // namespace KV::Data
