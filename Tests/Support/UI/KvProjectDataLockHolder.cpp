/*
 * A worker thread takes the lock and then sleeps until the destructor sets m_release. The
 * constructor sleeps meanwhile until m_held is set. One mutex guards both flags and one condition
 * variable serves both directions, so each wait names its own flag.
 */
#include "Support/UI/KvProjectDataLockHolder.h"

#include <chrono>

#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"

namespace KV::Test
{
KvProjectDataLockHolder::KvProjectDataLockHolder(KV::ProjectHandling::AccessType access)
    : KvProjectDataLockHolder(access, {})
{
}

KvProjectDataLockHolder::KvProjectDataLockHolder(
    KV::ProjectHandling::AccessType access, std::function<void(KV::ProjectHandling::KvProjectDataAccess&)> change)
{
    using KV::ProjectHandling::LockFlags;
    const LockFlags flags =
        access == KV::ProjectHandling::AccessType::Write ? LockFlags::AccessWrite : LockFlags::AccessRead;
    m_thread = std::make_unique<KvBoundedThread>([this, flags, change = std::move(change)] {
        KV::ProjectHandling::KvProjectDataLock lock(flags, KV_SOURCE_LOCATION);
        std::unique_lock guard(m_mutex);
        m_held = lock.isLocked();
        m_condition.notify_all();
        if (m_held && change)
        {
            // The change runs without the mutex, so the constructor can return and isHeld() can
            // answer meanwhile; the wait below needs it locked again.
            guard.unlock();
            auto access = lock.getAccess();
            change(access);
            guard.lock();
        }
        // Held until the destructor lets go, however slow the test: a hold
        // that ended by itself would let the code under test take the lock.
        m_condition.wait(guard, [this] { return m_release; });
        m_held = false;
    });
    std::unique_lock guard(m_mutex);
    // The outcome is not reported here: if the lock was refused, m_held stays false, the full ten
    // seconds pass and isHeld() returns false.
    m_condition.wait_for(guard, std::chrono::seconds(10), [this] { return m_held; });
}

KvProjectDataLockHolder::~KvProjectDataLockHolder()
{
    {
        std::lock_guard guard(m_mutex);
        m_release = true;
    }
    m_condition.notify_all();
    m_thread.reset();
}

bool KvProjectDataLockHolder::isHeld() const
{
    std::lock_guard guard(m_mutex);
    return m_held;
}
} // namespace KV::Test
