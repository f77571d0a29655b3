/*
 * Keeps the context of changes per thread: a stack of actions, where the innermost marker wins,
 * and a single group id, where the outermost wins. Each marker undoes in its destructor just what
 * its flags say it set.
 */
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"

#include <vector>

namespace KV::Data
{
namespace
{
thread_local std::vector<KvNotificationAction> t_action_stack;
thread_local ItemGroupId t_group_id = ItemGroupId::NotSet;
} // namespace

KvNotificationChangeInfo::KvNotificationChangeInfo(KvNotificationAction action)
{
    t_action_stack.push_back(action);
    m_action_pushed = true;
}

KvNotificationChangeInfo::KvNotificationChangeInfo(ItemGroupId group)
{
    // A nested group marker leaves the id and its own flag untouched, so its destructor cannot
    // clear the outer group.
    if (t_group_id == ItemGroupId::NotSet)
    {
        t_group_id = group;
        m_group_id_set = true;
    }
}

KvNotificationChangeInfo::~KvNotificationChangeInfo()
{
    // Removes the top entry, whichever marker pushed it, so markers must end in reverse order of
    // creation and on the thread that created them.
    if (m_action_pushed && !t_action_stack.empty())
        t_action_stack.pop_back();
    if (m_group_id_set)
        t_group_id = ItemGroupId::NotSet;
}

KvNotificationAction KvNotificationChangeInfo::getCurrentAction()
{
    return t_action_stack.empty() ? m_default_action : t_action_stack.back();
}

KvNotificationDomain KvNotificationChangeInfo::getCurrentDomain()
{
    return getDomainOfAction(getCurrentAction());
}

ItemGroupId KvNotificationChangeInfo::getCurrentGroupId()
{
    return t_group_id;
}
} // namespace KV::Data
