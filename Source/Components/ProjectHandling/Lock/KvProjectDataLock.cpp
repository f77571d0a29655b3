/*
 * Takes and releases the process-wide project-data lock and records who holds it. lock() and
 * tryLock() first consult the calling thread's record, then acquire through the implementation
 * handle and enter the result in successfulLockAccounting(); unlock() clears those records before
 * it frees the shared lock. Locks with thread accounting are noted per thread, while those without
 * it are also counted process-wide, so that isAccessAllowed() can answer for other threads working
 * under them.
 */
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"

#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
// What one thread holds. Shared with the lock objects it locked, so that a
// release on another thread clears this thread's record.
struct KvProjectDataLock::ThreadState
{
    // A lock taken with thread accounting.
    std::atomic<AccessType> own{AccessType::Unknown};
    // A lock taken on this thread without thread accounting, until released
    // on whichever thread.
    std::atomic<AccessType> detached{AccessType::Unknown};
};

namespace
{
// Locks without thread accounting held now, by kind (real locks only).
std::atomic<int> s_detached_read{0};
std::atomic<int> s_detached_write{0};

std::atomic<int>& detachedCounter(AccessType access_type)
{
    return access_type == AccessType::Write ? s_detached_write : s_detached_read;
}

// Lets a failure carry a fixed expression text that differs from the condition tested in the code.
void reportFailed(const KvSourceLocationInfo& location, const char* expression)
{
    KV::Util::KvAssertionControl::checkFailed(location, expression);
}
} // namespace

const std::shared_ptr<KvProjectDataLock::ThreadState>& KvProjectDataLock::threadState()
{
    // Shared ownership lets a lock object that outlives its locking thread still clear this record
    // on release. The fields are atomic because that release may come from another thread.
    thread_local const std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    return state;
}

bool KvProjectDataLock::isThreadHoldingLock() noexcept
{
    // Both records count: a thread that took a lock without accounting may not take a second one
    // either, until the first is released somewhere.
    const auto& state = threadState();
    return state->own.load() != AccessType::Unknown || state->detached.load() != AccessType::Unknown;
}

AccessType KvProjectDataLock::getThreadAccessType() noexcept
{
    return threadState()->own.load();
}

AccessType KvProjectDataLock::getCurrentAccessType() noexcept
{
    return KvProjectDataLockImplementation::getCurrentAccessType();
}

bool KvProjectDataLock::isAccessAllowed(AccessType wanted) noexcept
{
    if (!isReadOrWrite(wanted))
        return false;
    // The thread's own record is asked first; the counters below are process-wide and therefore
    // apply to whichever thread calls.
    if (accessFits(threadState()->own.load(), wanted))
        return true;
    // A detached write lock satisfies both kinds. With only a detached read lock held, a request
    // for Read passes below and one for Write is refused.
    if (s_detached_write.load() > 0)
        return true;
    return wanted == AccessType::Read && s_detached_read.load() > 0;
}

bool KvProjectDataLock::isAccounted() const noexcept
{
    return !IsBitSet(m_constructor_flags, LockFlags::NoThreadIdAccounting);
}

KvProjectDataLock::KvProjectDataLock(LockFlags lock_type, KvSourceLocationInfo location)
    : m_constructor_flags(lock_type), m_lock_implementation(std::move(location))
{
    KV_PRECONDITION(!(IsBitSet(lock_type, LockFlags::AccessRead) && IsBitSet(lock_type, LockFlags::AccessWrite)));
    KV_PRECONDITION(m_constructor_flags != LockFlags::Unknown);

    const bool has_access = IsBitSet(lock_type, LockFlags::AccessRead) || IsBitSet(lock_type, LockFlags::AccessWrite);
    const bool no_lock = IsBitSet(lock_type, LockFlags::NoLockInConstructor);
    // Exactly one of the two must hold: an access kind to lock with now, or NoLockInConstructor
    // for a later lock() or tryLock(). AccessRead alone passes; AccessRead together with
    // NoLockInConstructor, or neither of them, is reported.
    const bool constructor_locking_check = (has_access && !no_lock) || (no_lock && !has_access);
    const bool destructor_unlocking_check =
        constructor_locking_check || IsBitSet(lock_type, LockFlags::NoUnlockInDestructor);
    KV_PRECONDITION(constructor_locking_check);
    KV_PRECONDITION(destructor_unlocking_check);

    if (!no_lock)
        lock(getAccessType(lock_type));
}

KvProjectDataLock::~KvProjectDataLock()
{
    // After a manual unlock() this call returns at once, because the handle is no longer locked.
    if (!IsBitSet(m_constructor_flags, LockFlags::NoUnlockInDestructor))
        unlock(m_access_type);
    // Still locked here typically means that NoUnlockInDestructor was given and nobody called
    // unlock(). That is reported, and the lock is released all the same so that other threads are
    // not blocked for good.
    if (m_lock_implementation.isInstanceLocked())
    {
        KV_ASSERT(!"Unlocked not called.");
        unlock(m_access_type);
    }
}

void KvProjectDataLock::lock(AccessType access_type)
{
    KV_PRECONDITION(access_type != AccessType::Unknown);
    KV_PRECONDITION(isReadOrWrite(access_type));
    KV_PRECONDITION(!m_lock_implementation.isInstanceLocked());
    if (isThreadHoldingLock())
    {
        // Asking the shared lock again would deadlock as soon as a writer
        // holds it or waits for it: refuse, the object stays unlocked.
        reportFailed(KV_SOURCE_LOCATION, "m_thread_id == std::thread::id {}");
        return;
    }
    // The thread check above misses an object that was locked on another thread, since that
    // thread's record is the one set. Locking its handle twice is prevented here.
    if (m_lock_implementation.isInstanceLocked())
        return;

    m_access_type = access_type;
    if (static_cast<std::int32_t>(access_type) & static_cast<std::int32_t>(AccessType::Read))
        m_lock_implementation.lock_shared();
    else if (static_cast<std::int32_t>(access_type) & static_cast<std::int32_t>(AccessType::Write))
        m_lock_implementation.lock();

    // On the message thread the call above only tries, so the handle may have stayed unlocked;
    // nothing may be recorded then.
    if (m_lock_implementation.isInstanceLocked())
        successfulLockAccounting(access_type);
}

bool KvProjectDataLock::tryLock(AccessType access_type)
{
    KV_PRECONDITION(isReadOrWrite(access_type));
    KV_PRECONDITION(!m_lock_implementation.isInstanceLocked());
    // Unlike lock(), this is an ordinary negative answer without a report, as callers are expected
    // to retry later.
    if (isThreadHoldingLock())
        return false;

    bool locked = false;
    if (static_cast<std::int32_t>(access_type) & static_cast<std::int32_t>(AccessType::Read))
        locked = m_lock_implementation.try_lock_shared();
    else if (static_cast<std::int32_t>(access_type) & static_cast<std::int32_t>(AccessType::Write))
        locked = m_lock_implementation.try_lock();
    if (!locked)
        return false;

    m_access_type = access_type;
    KV_ASSERT(m_lock_implementation.isInstanceLocked());
    successfulLockAccounting(access_type);
    return true;
}

void KvProjectDataLock::successfulLockAccounting(AccessType access_type)
{
    // The kind really held: a request with both bits takes a read lock.
    const AccessType held = (static_cast<std::int32_t>(access_type) & 1) ? AccessType::Read : AccessType::Write;
    m_access_type = held;
    // Keeps the locking thread's record, not a lookup to repeat later: threadState() called during
    // a release on another thread would give the wrong one.
    m_holder_state = threadState();
    m_holder_thread = std::this_thread::get_id();
    if (isAccounted())
    {
        m_holder_state->own = held;
        KV_LOG(Debug, DataLock, "Thread-id. Set thread id to " << m_holder_thread);
    }
    else
    {
        m_holder_state->detached = held;
        // A handle that does not really lock stays out of the counters, since a count above zero
        // grants access to other threads in isAccessAllowed().
        if (!m_lock_implementation.usesDummyMutex())
            ++detachedCounter(held);
    }
    KV_POSTCONDITION(isReadOrWrite(access_type));
}

void KvProjectDataLock::releaseAccounting()
{
    // No holder record means that no acquisition was entered, so there is nothing to undo and the
    // counters must not move.
    if (!m_holder_state)
        return;
    if (isAccounted())
    {
        KV_LOG(Debug, DataLock, "Thread-id. Clear Thread id. Was: " << m_holder_thread);
        m_holder_state->own = AccessType::Unknown;
    }
    else
    {
        m_holder_state->detached = AccessType::Unknown;
        // Needs m_access_type as it was set on locking. If it were already Unknown,
        // detachedCounter() would choose the read counter, and a released write lock would leave
        // s_detached_write at 1 and s_detached_read at -1.
        if (!m_lock_implementation.usesDummyMutex())
            --detachedCounter(m_access_type);
    }
    m_holder_state.reset();
    m_holder_thread = {};
}

void KvProjectDataLock::unlock(AccessType access_type)
{
    if (!m_lock_implementation.isInstanceLocked())
        return;
    KV_ASSERT(isReadOrWrite(access_type));
    // Releasing an accounted lock from another thread is reported but still carried out, and the
    // record cleared is the locking thread's.
    if (isAccounted() && m_holder_thread != std::this_thread::get_id())
        reportFailed(KV_SOURCE_LOCATION, "m_thread_id == std::this_thread::get_id()");
    if (!isReadOrWrite(access_type))
        return;
    // Releasing the other kind than the one held would corrupt the shared
    // lock's counts: the held kind is released.
    KV_ASSERT(access_type == m_access_type);
    const AccessType held = m_access_type;

    // Must come before the shared lock is freed: otherwise another thread could acquire it while
    // the old record or count still grants access. The kind is copied first because the next lines
    // reset it.
    releaseAccounting();
    m_access_type = AccessType::Unknown;
    if (held == AccessType::Read)
        m_lock_implementation.unlock_shared();
    else
        m_lock_implementation.unlock();
}

KvProjectDataAccess KvProjectDataLock::getAccess() const
{
    KV_PRECONDITION(m_lock_implementation.isInstanceLocked());
    return KvProjectDataAccess(m_access_type, !isDummyLock());
}

KvProjectDataAccess KvProjectDataLock::getAccessWithoutLocking(AccessType access_type) noexcept
{
    // Nothing is verified here; the lock kind is compared on each later use of the access.
    return KvProjectDataAccess(access_type, true);
}
} // namespace KV::ProjectHandling
