/*
 * Keeps plain pointers to its clients, which it does not own, and calls them in turn on the
 * notifying thread. The free functions pass clients to the single shared instance.
 */
#include "Infrastructure/RunlevelHandler/KvRunlevelHandler.h"

#include <algorithm>

#include "Utilities/KvAssertUtils.h"
#include "Utilities/Singleton.h"

namespace KV::Lifecycle
{
void KvRunlevelHandler::registerClient(KvRunlevelClientBase* client)
{
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
    {
        m_clients.push_back(client);
        return;
    }
    // A negated string literal is always false, so reaching this line fails the check.
    KV_ASSERT(!"Attempt to add client a second time");
}

void KvRunlevelHandler::unregisterClient(KvRunlevelClientBase* client)
{
    // Erasing keeps the order of the remaining clients, and so the order of notification.
    if (const auto it = std::find(m_clients.begin(), m_clients.end(), client); it != m_clients.end())
        m_clients.erase(it);
}

void KvRunlevelHandler::notifyClients(Interfaceable::RunLevel level)
{
    for (auto* client : m_clients)
        client->runLevelChanged(level);
}

void registerRunlevelClient(KvRunlevelClientBase* client)
{
    Orlisk::Lib::Util::Singleton<KvRunlevelHandler>::getInstance().registerClient(client);
}

void unregisterRunlevelClient(KvRunlevelClientBase* client)
{
    Orlisk::Lib::Util::Singleton<KvRunlevelHandler>::getInstance().unregisterClient(client);
}
} // namespace KV::Lifecycle
