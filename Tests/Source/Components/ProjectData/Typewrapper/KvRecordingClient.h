/*
 * Collects the notifications delivered to one client so that a test can inspect them. Delivery
 * first appends to a list and then runs the optional handler, while the readers and clear() work
 * on the same list under one mutex. The client is registered from construction to destruction
 * unless a test calls the two re-exported methods itself.
 */
#pragma once

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"

#include <functional>
#include <mutex>
#include <vector>

namespace KV::Test
{
// A change-notification client that records what it receives and can run an
// extra action inside its handler.
class KvRecordingClient : public KV::Data::KvProjectDataChangeNotificationClient<KvRecordingClient>
{
public:
    using Handler = std::function<void(const KV::Data::KvNotificationData::Ptr&)>;

    // Registers in the body, when the mutex and the list already exist, so a notification arriving
    // at once finds them ready.
    explicit KvRecordingClient(Handler handler = {}) : m_handler(std::move(handler)) { registerForNotifications(); }
    ~KvRecordingClient() override { unregisterFromNotifications(); }

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back(notification);
        }
        // Runs after the lock is released: the mutex is not recursive, so a handler calling
        // count() or clear() would otherwise deadlock.
        if (m_handler)
            m_handler(notification);
    }

    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override
    {
        auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
        entry->domain = KV::Data::KvNotificationDomain::ProjectData;
        entry->enable_all_ids = true;
        return {entry};
    }

    std::vector<KV::Data::KvNotificationData::Ptr> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_received.size();
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_received.clear();
    }

    using KvProjectDataChangeNotificationClient::registerForNotifications;
    using KvProjectDataChangeNotificationClient::unregisterFromNotifications;

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<KV::Data::KvNotificationData::Ptr> m_received;
};
} // namespace KV::Test
