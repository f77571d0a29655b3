#pragma once

#include "Infrastructure/Messaging/KvIMessaging.h"

namespace KV::Messaging
{
class KvMessaging : public KvIMessaging
{
public:
    // Creates the cache, the filter manager and the filter thread, and starts the thread.
    KvMessaging();
    // Stops the thread and waits for it; never throws.
    ~KvMessaging() override;

    std::shared_ptr<KvMessageFilterManager> getMessageFilterManager() override { return m_filter_manager; }
    std::shared_ptr<KvMessageCache> getMessageCache() override { return m_cache; }
    std::shared_ptr<KvMessageFilterThread> getMessageFilterThread() override { return m_filter_thread; }

private:
    std::shared_ptr<KvMessageCache> m_cache;
    std::shared_ptr<KvMessageFilterManager> m_filter_manager;
    std::shared_ptr<KvMessageFilterThread> m_filter_thread;
};
} // namespace KV::Messaging
