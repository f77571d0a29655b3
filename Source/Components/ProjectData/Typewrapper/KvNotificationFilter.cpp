/*
 * Decides whether a client's registration entries select a notification. isEnabled() fetches the
 * entries on first use, passes over those whose domain, source or action differs, and lets
 * matchesItems() compare ids and groups for the rest; one matching entry is enough. The list is
 * kept until the client is removed or added again. Nothing here locks, and even isEnabled() can
 * change the map, so callers must serialize all calls.
 */
#include "Components/ProjectData/Typewrapper/KvNotificationFilter.h"

#include <algorithm>

#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "Utilities/KvAssertionControl.h"

namespace KV::Data
{
void KvNotificationFilter::addClient(Client* client)
{
    if (m_data.count(client) > 0)
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "iter_pair == m_data.end()");
    std::vector<KvNotificationFilterEntry> entries;
    // Null entries are dropped here, which lets the other methods dereference getProfileEntry()
    // without a check.
    for (auto& entry : client->getNotificationRegistrations())
        if (entry)
            entries.emplace_back(entry);
    m_data[client] = std::move(entries);
}

void KvNotificationFilter::removeClient(Client* client)
{
    m_data.erase(client);
}

void KvNotificationFilter::doChecks(const KvNotificationFilterEntry& filter_entry)
{
    const auto& entry = *filter_entry.getProfileEntry();
    // matchesItems() reads disabled_ids just in its enable_all_ids branch, so without that flag
    // the list would have no effect.
    if (!entry.disabled_ids.empty() && !entry.enable_all_ids)
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "filter_entry.getProfileEntry()->enable_all_ids");
}

bool KvNotificationFilter::matchesItems(const KvNotificationFilterEntry& filter_entry,
                                        const KvNotificationData& notification)
{
    const auto& entry = *filter_entry.getProfileEntry();
    const auto& groups = KvProjectDataItemGroupHandler::getInstance();

    if (const auto* item_notification = dynamic_cast<const KvNotificationData_Item*>(&notification))
    {
        const ItemId item = item_notification->getItemId();
        // With all ids enabled, the disabled list alone decides: a disabled item is refused even
        // if one of the entry's groups holds it.
        if (entry.enable_all_ids)
            return std::find(entry.disabled_ids.begin(), entry.disabled_ids.end(), item) == entry.disabled_ids.end();
        if (filter_entry.isIdEnabled(item))
            return true;
        return std::any_of(entry.item_id_groups.begin(), entry.item_id_groups.end(), [&](ItemGroupId group) {
            return groups.isItemInGroup(group, item) || groups.isItemInHierachy(group, item);
        });
    }

    if (const auto* group_notification = dynamic_cast<const KvNotificationData_Group*>(&notification))
    {
        // disabled_ids plays no part for a group change, since the group may hold other items that
        // are of interest.
        if (entry.enable_all_ids || group_notification->containsAnyItem(entry.enabled_ids))
            return true;
        // Groups match in both directions: the changed group is or lies below the entry's group,
        // or the entry's group lies below the changed one and so changed with it.
        return std::any_of(entry.item_id_groups.begin(), entry.item_id_groups.end(), [&](ItemGroupId group) {
            return group_notification->isInGroup(group) || groups.isGroupInHierachy(group_notification->getGroupId(), group);
        });
    }
    return false;
}

bool KvNotificationFilter::isEnabled(Client* client, const KvNotificationData::Ptr& notification)
{
    if (m_data.count(client) == 0)
        addClient(client);
    const auto& entry_vector = m_data[client];
    // A client whose registrations are empty or all null can match nothing, which counts as a
    // failed assertion.
    if (entry_vector.empty())
    {
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "entry_vector.size() > 0");
        return false;
    }
    if (!notification)
        return false;

    for (const auto& filter_entry : entry_vector)
    {
        const auto& entry = *filter_entry.getProfileEntry();
        // The domain has no wildcard, unlike source and action: an entry left at Unknown matches
        // just notifications whose domain is Unknown.
        if (entry.domain != notification->getDomain())
            continue;
        doChecks(filter_entry);
        if (entry.source != Orlisk::Typewrapper::ChangeSource::NotSet && entry.source != notification->getSource())
            continue;
        if (entry.action != KvNotificationAction::Unknown && entry.action != notification->getAction())
            continue;
        if (matchesItems(filter_entry, *notification))
            return true;
    }
    return false;
}
} // namespace KV::Data
