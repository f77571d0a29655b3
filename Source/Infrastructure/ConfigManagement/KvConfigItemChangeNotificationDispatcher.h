#pragma once

#include "Infrastructure/ConfigManagement/KvIConfigItemChangeNotificationDispatcher.h"

#include <mutex>
#include <vector>

namespace KV::Config
{
class KvConfigItemChangeNotificationDispatcher : public KvIConfigItemChangeNotificationDispatcher
{
public:
    // Calls every registered client in registration order, outside the lock.
    void configItemChanged(int number, KvConfigItemBase* item) override;
    // Appends the client; a client registered twice is called twice.
    void registerClient(KvIConfigChangeNotificationClient* client) override;
    // Removes the first equal entry; nothing when absent.
    void unregisterClient(KvIConfigChangeNotificationClient* client) override;
    void setRunLevel(Interfaceable::RunLevel) override {}

private:
    std::mutex m_mutex;
    std::vector<KvIConfigChangeNotificationClient*> m_clients;
};
} // namespace KV::Config
