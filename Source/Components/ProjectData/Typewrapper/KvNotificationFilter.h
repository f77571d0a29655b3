#pragma once

#include <map>
#include <vector>

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationClientBase.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData.h"
#include "Components/ProjectData/Typewrapper/KvNotificationFilterEntry.h"

namespace KV::Data
{
// Keeps the registration entries of clients and answers whether a
// notification matches them. The dispatcher owns one and guards it; the
// dispatcher hands every notification to every client and does not ask it.
class KvNotificationFilter
{
public:
    using Client = KvIProjectDataChangeNotificationClientBase;

    // Asks the client for its registrations and keeps them.
    void addClient(Client* client);
    void removeClient(Client* client);
    bool hasClient(Client* client) const { return m_data.count(client) > 0; }

    // Whether one of the client's entries selects the notification: same
    // domain; source NotSet or equal; action Unknown or equal; and the item
    // (or, for a group change, any item of the group) is enabled by id, by
    // all-ids without being disabled, or by one of the entry's item groups.
    bool isEnabled(Client* client, const KvNotificationData::Ptr& notification);

    static void doChecks(const KvNotificationFilterEntry& filter_entry);

private:
    static bool matchesItems(const KvNotificationFilterEntry& filter_entry, const KvNotificationData& notification);

    std::map<Client*, std::vector<KvNotificationFilterEntry>> m_data;
};
} // namespace KV::Data
