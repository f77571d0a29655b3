#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvNotificationFilter.h"

namespace KV::Data
{
class KvProjectDataChangeNotificationClientSlot;

// Calls every registered client, in registration order, on the thread that
// reported the change, unless change propagation is held back on that thread
// or for the whole application. While a client handles a notification, the
// changes its thread makes are reported to nobody.
//
// Usable from several threads: the client list is guarded; a dispatch takes
// a snapshot of it and calls the clients after the lock is released; and
// unregistering a client waits until calls into it running on other threads
// have returned, so a client is never called once it has been unregistered.
class KvProjectDataChangeNotificationDispatcher : public KvIProjectDataChangeNotificationDispatcher
{
public:
    KvProjectDataChangeNotificationDispatcher();
    ~KvProjectDataChangeNotificationDispatcher() override;

    KvProjectDataChangeNotificationDispatcher(const KvProjectDataChangeNotificationDispatcher&) = delete;
    KvProjectDataChangeNotificationDispatcher& operator=(const KvProjectDataChangeNotificationDispatcher&) = delete;

    void projectDataItemChanged(KvNotificationData::Ptr notification) override;
    void registerClient(KvIProjectDataChangeNotificationClientBase* client) override;
    void unregisterClient(KvIProjectDataChangeNotificationClientBase* client) override;

    std::size_t getClientCount() const;

private:
    using SlotPtr = std::shared_ptr<KvProjectDataChangeNotificationClientSlot>;

    mutable std::mutex m_mutex;
    std::vector<SlotPtr> m_clients;
    KvNotificationFilter m_filter;
};
} // namespace KV::Data
