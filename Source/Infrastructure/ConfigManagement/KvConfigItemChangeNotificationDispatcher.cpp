/*
 * Passes each configuration change on to a list of registered clients that the mutex guards. The
 * list holds plain pointers and does not own the clients.
 */
#include "Infrastructure/ConfigManagement/KvConfigItemChangeNotificationDispatcher.h"

#include "Infrastructure/ConfigManagement/KvIConfigChangeNotificationClient.h"

#include <algorithm>

namespace KV::Config
{
void KvConfigItemChangeNotificationDispatcher::configItemChanged(int number, KvConfigItemBase* item)
{
    // Calling from a copy lets a client register or unregister inside its callback without locking
    // the mutex twice. A client removed meanwhile is still called in this round, so it must
    // outlive it.
    std::vector<KvIConfigChangeNotificationClient*> clients;
    {
        std::lock_guard lock(m_mutex);
        clients = m_clients;
    }
    for (auto* client : clients)
        client->configItemChanged(number, item);
}

void KvConfigItemChangeNotificationDispatcher::registerClient(KvIConfigChangeNotificationClient* client)
{
    std::lock_guard lock(m_mutex);
    m_clients.push_back(client);
}

void KvConfigItemChangeNotificationDispatcher::unregisterClient(KvIConfigChangeNotificationClient* client)
{
    std::lock_guard lock(m_mutex);
    if (const auto it = std::find(m_clients.begin(), m_clients.end(), client); it != m_clients.end())
        m_clients.erase(it);
}
} // namespace KV::Config
