/*
 * Keeps message pointers in a list behind a mutex, with a flag by which the iterating and removing
 * methods assert that the cache is held. Callers lock, walk or remove, then unlock; add takes the
 * mutex on its own.
 */
#include "Infrastructure/Messaging/KvMessageCache.h"

#include "Infrastructure/Messaging/KvMessageBase.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>

namespace KV::Messaging
{
void KvMessageCache::lock()
{
    m_mutex.lock();
    m_mutex_locked = true;
}

bool KvMessageCache::try_lock()
{
    const bool locked = m_mutex.try_lock();
    m_mutex_locked = locked;
    return locked;
}

void KvMessageCache::unlock()
{
    // Cleared while the mutex is still held; afterwards it could overwrite the true of the next
    // holder.
    m_mutex_locked = false;
    m_mutex.unlock();
}

void KvMessageCache::add(KvMessageBase* message)
{
    KV_LOG(Info, Messaging, "Adding message to cache : " << message->describe());
    // A thread that already holds the cache must not call add, as it would lock the same mutex
    // twice.
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
}

KvMessageCache::Iterator KvMessageCache::begin()
{
    KV_ASSERT(m_mutex_locked);
    return m_messages.begin();
}

KvMessageCache::Iterator KvMessageCache::end()
{
    KV_ASSERT(m_mutex_locked);
    return m_messages.end();
}

void KvMessageCache::remove(Iterator position)
{
    KV_ASSERT(m_mutex_locked);
    m_messages.erase(position);
}

void KvMessageCache::remove(KvMessageBase* message)
{
    KV_ASSERT(m_mutex_locked);
    const auto it = std::find(m_messages.begin(), m_messages.end(), message);
    if (it == m_messages.end())
        return;
    m_messages.erase(it);
    // The text is read after the erase, so the message must still be alive.
    KV_LOG(Info, Messaging, "Removing message from cache." << message->describe());
}
} // namespace KV::Messaging
