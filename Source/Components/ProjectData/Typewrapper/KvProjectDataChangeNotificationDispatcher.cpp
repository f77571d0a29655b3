/*
 * Delivers each notification synchronously, on the reporting thread, to the clients in order of
 * registration. The list is copied under the mutex and the clients are called without it, so a
 * handler may itself register or unregister clients. A client added during a delivery is not in
 * that delivery's copy, and one removed meanwhile is refused by its closed slot.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationDispatcher.h"

#include <algorithm>

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClientSlot.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"

namespace KV::Data
{
KvProjectDataChangeNotificationDispatcher::KvProjectDataChangeNotificationDispatcher() = default;
KvProjectDataChangeNotificationDispatcher::~KvProjectDataChangeNotificationDispatcher() = default;

void KvProjectDataChangeNotificationDispatcher::registerClient(KvIProjectDataChangeNotificationClientBase* client)
{
    {
        std::lock_guard lock(m_mutex);
        m_clients.push_back(std::make_shared<KvProjectDataChangeNotificationClientSlot>(client));
    }
    KV_LOG(Debug, ProjDataTw, "Register client for typewrapper change notificiation : " << client->getClientName());
}

void KvProjectDataChangeNotificationDispatcher::unregisterClient(KvIProjectDataChangeNotificationClientBase* client)
{
    SlotPtr slot;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                     [client](const SlotPtr& candidate) { return candidate->getClient() == client; });
        if (it == m_clients.end())
            return;
        // This shared pointer keeps the slot alive after it is erased from the list, until close()
        // has returned.
        slot = *it;
        m_clients.erase(it);
        m_filter.removeClient(client);
    }
    // Must run without m_mutex: close() may wait for a handler on another thread, and that handler
    // may need m_mutex to register, unregister or report, which would deadlock.
    slot->close();
}

void KvProjectDataChangeNotificationDispatcher::projectDataItemChanged(KvNotificationData::Ptr notification)
{
    std::vector<SlotPtr> clients;
    {
        std::lock_guard lock(m_mutex);
        clients = m_clients;
    }

    bool logged = false;
    for (const auto& slot : clients)
    {
        // Asked again for each client, so propagation that is switched off midway also stops
        // delivery to the remaining ones.
        if (!KvProjectDataChangePropagationInhibitor::isChangePropagationEnabled())
            continue;
        if (!slot->enter())
            continue;
        // Leaves the slot even when the handler throws; otherwise a later close() from another
        // thread would wait forever.
        const auto leave = Orlisk::Lib::Util::finally([&slot]() { slot->leave(); });
        // The description is built once, for the first client that is really called, and not at
        // all if there is none.
        if (!logged)
        {
            KV_LOG(Debug, ProjDataTw, "Project data item changed. " << notification->getDescription());
            logged = true;
        }
        // Lives for this one call: it is destroyed before the slot is left and before the next
        // pass asks whether propagation is enabled.
        KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread,
                                                          KvProjectDataChangePropagationInhibitor::StartAtOnce);
        slot->getClient()->projectDataItemChanged(notification);
    }
}

std::size_t KvProjectDataChangeNotificationDispatcher::getClientCount() const
{
    std::lock_guard lock(m_mutex);
    return m_clients.size();
}
} // namespace KV::Data
