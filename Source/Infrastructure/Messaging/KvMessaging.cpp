/*
 * Owns the message cache, filter manager and filter thread, and ties the thread's life to its own.
 * The free function reaches that thread through the registered interface.
 */
#include "Infrastructure/Messaging/KvMessaging.h"

#include "Infrastructure/Messaging/KvMessageCache.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/Messaging/KvMessageFilterThread.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Messaging
{
KvMessaging::KvMessaging()
    : m_cache(std::make_shared<KvMessageCache>()),
      m_filter_manager(std::make_shared<KvMessageFilterManager>(m_cache)),
      m_filter_thread(std::make_shared<KvMessageFilterThread>(this))
{
    // Started last, when every member exists, because the thread was given this object.
    m_filter_thread->startThread();
}

KvMessaging::~KvMessaging()
{
    // An exception must not leave the destructor.
    try
    {
        m_filter_thread->requestStop();
        m_filter_thread->stopThreadAndWait();
    }
    catch (...)
    {
    }
    m_filter_thread.reset();
    m_cache.reset();
    m_filter_manager.reset();
}

void triggerMessageFilter(int reason)
{
    InterfaceManager manager;
    if (!manager.hasInterface<KvIMessaging>())
        return;
    // A missing thread means the trigger is dropped.
    if (auto thread = manager.getInterface<KvIMessaging>()->getMessageFilterThread())
        thread->trigger(reason);
}
} // namespace KV::Messaging
