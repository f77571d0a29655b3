#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockImplementation.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/RaiiBase.h"

namespace KV::ProjectHandling
{
// The scoped reader/writer lock through which every thread reaches project
// data. All lock objects share one process-wide writer-preferring lock; each
// holds its own handle on it.
//
//   KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);     // blocks (tries on the message thread)
//
//   KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
//   if (!lock.tryLock(AccessType::Write)) return;                          // skip and retry later
//
// A thread holds at most one project-data lock: a second blocking lock on a
// thread that holds one is reported and refused (the object stays unlocked)
// instead of deadlocking, a second try fails. A lock made with
// NoThreadIdAccounting may be released on another thread.
class KvProjectDataLock : public Orlisk::Lib::Util::RaiiBase
{
public:
    KvProjectDataLock(LockFlags lock_type, KvSourceLocationInfo location);
    ~KvProjectDataLock() override;

    KvProjectDataLock(const KvProjectDataLock&) = delete;
    KvProjectDataLock& operator=(const KvProjectDataLock&) = delete;

    // Blocking lock; on the message thread only a try. Check isLocked() where
    // that matters.
    void lock(AccessType access_type);
    // True when locked now.
    bool tryLock(AccessType access_type);
    // Releases the lock; pass the kind it was taken with.
    void unlock(AccessType access_type);

    // Whether this object holds the lock now.
    bool isLocked() const noexcept { return m_lock_implementation.isInstanceLocked(); }
    // The kind this object holds (Unknown when unlocked).
    AccessType getLockAccessType() const noexcept { return m_access_type; }
    // Whether this object's handle does not really lock (made in an exempted class).
    bool isDummyLock() const noexcept { return m_lock_implementation.usesDummyMutex(); }

    // The access to the project's records for the held lock. Reported when
    // this object is not locked (the access is returned all the same, of
    // kind Unknown). Its lock-kind check is off for a handle that does not
    // really lock.
    KvProjectDataAccess getAccess() const;
    // An access of the given kind with the check on, for code that runs while
    // a lock taken elsewhere is held. Locks nothing.
    static KvProjectDataAccess getAccessWithoutLocking(AccessType access_type) noexcept;

    // The kind in which any thread holds the shared lock now. Not about the
    // calling thread; the answer may be a moment old.
    static AccessType getCurrentAccessType() noexcept;

    // The kind of the lock the calling thread itself holds through a lock
    // object with thread accounting (Unknown when it holds none).
    static AccessType getThreadAccessType() noexcept;

    // Whether the calling thread may do work that needs `wanted` (Read or
    // Write): its own lock fits (a write lock allows reading), or a lock
    // without thread accounting of a fitting kind is held (a groove run's
    // lock, under which the run's jobs work on pool threads).
    static bool isAccessAllowed(AccessType wanted) noexcept;

private:
    struct ThreadState;
    static const std::shared_ptr<ThreadState>& threadState();
    // Whether the calling thread holds any project-data lock.
    static bool isThreadHoldingLock() noexcept;

    void successfulLockAccounting(AccessType access_type);
    void releaseAccounting();
    bool isAccounted() const noexcept;

    AccessType m_access_type = AccessType::Unknown;
    LockFlags m_constructor_flags = LockFlags::Unknown;
    KvProjectDataLockImplementation m_lock_implementation;
    // The state of the thread that took the lock, so a release on another
    // thread clears the right thread's record.
    std::shared_ptr<ThreadState> m_holder_state;
    std::thread::id m_holder_thread;
};
} // namespace KV::ProjectHandling
