#pragma once

#include "Threading/IMutex.h"
#include "Threading/MutexWrapper.h"

#include <atomic>
#include <list>
#include <mutex>

namespace KV::Messaging
{
class KvMessageBase;

// Messages held back by a filter item until their item lets them go. The
// cache does not own the messages. Iteration and removal need the cache held
// through lock().
class KvMessageCache : public Orlisk::Lib::Threading::IMutex
{
public:
    using Iterator = std::list<KvMessageBase*>::iterator;

    ~KvMessageCache() override = default;

    void lock() override;
    bool try_lock() override;
    void unlock() override;

    // Appends the message (takes the mutex itself).
    void add(KvMessageBase* message);
    Iterator begin();
    Iterator end();
    void remove(Iterator position);
    // Removes the first entry holding the message; nothing when absent.
    void remove(KvMessageBase* message);
    bool isLockedByCaller() const noexcept { return m_mutex_locked.load(); }

private:
    std::list<KvMessageBase*> m_messages;
    Orlisk::Lib::Threading::MutexWrapper<std::mutex> m_mutex;
    std::atomic<bool> m_mutex_locked{false};
};
} // namespace KV::Messaging
