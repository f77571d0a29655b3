/*
 * Each handle forwards lock requests to one of two process-wide mutexes, the real project-data
 * lock or a dummy, and the choice is fixed when the handle is made. Handle flags record whether
 * this object holds a lock and whether a try obtained it, while hooks on the real lock keep the
 * process-wide counters behind the static queries. A blocking request on the message thread is
 * turned into a try, so it can return without the lock. Both tries go through tryRequest, and a
 * request on a handle that is already locked breaks a precondition.
 */
#include "Components/ProjectHandling/Lock/KvProjectDataLockImplementation.h"

#include <JuceHeader.h>

#include <mutex>

#include "Components/ProjectHandling/Lock/KvProjectDataLockControl.h"
#include "Logging/KvLog.h"
#include "Threading/DummyMutex.h"
#include "Threading/SharedMutexAlternativeImplementation1.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
namespace
{
// Which kind of lock is held on the real project-data lock, kept by the lock's
// hooks. The hooks run inside the lock's own critical section, one after
// another; the readers take no mutex, so the fields are atomic.
class KvReaderWriterData
{
public:
    // The four hooks capture this, so the object must stay at its address and outlive the lock's
    // last use. Dummy handles never reach these hooks, so their locks are not counted.
    void init(Orlisk::Lib::Threading::SharedMutexAlternativeImplementation1& shared_lock)
    {
        shared_lock.setOnLock([this] { onLocked(); });
        shared_lock.setOnLockShared([this] { onLockedShared(); });
        shared_lock.setOnUnlock([this] { onUnlocked(); });
        shared_lock.setOnUnlockShared([this] { onUnlockedShared(); });
    }

    int getWriteCounter() const noexcept { return m_write_counter.load(); }
    int getReadCounter() const noexcept { return m_read_counter.load(); }

    AccessType getCurrentAccessType() const noexcept
    {
        // Each flag is an atomic load of its own and no mutex is taken, so the answer describes a
        // moment that may have passed by the time the caller uses it.
        if (m_read_locked.load())
            return AccessType::Read;
        if (m_write_locked.load())
            return AccessType::Write;
        return AccessType::Unknown;
    }

private:
    void onLocked()
    {
        std::lock_guard lock(m_mutex);
        ++m_write_counter;
        m_write_locked = true;
    }

    void onLockedShared()
    {
        std::lock_guard lock(m_mutex);
        // A reader arriving while the write flag is set would mean the lock failed to exclude, so
        // the check runs before the read state changes.
        KV_ASSERT(!m_write_locked);
        m_read_locked = true;
        ++m_read_counter;
    }

    void onUnlocked()
    {
        std::lock_guard lock(m_mutex);
        KV_ASSERT(m_write_locked);
        --m_write_counter;
        m_write_locked = false;
    }

    void onUnlockedShared()
    {
        std::lock_guard lock(m_mutex);
        KV_ASSERT(!m_write_locked);
        KV_ASSERT(m_read_locked);
        // Only the last reader clears the flag. With two readers the first release takes the
        // counter from 2 to 1 and the flag stays set; the second takes it to 0 and clears it.
        if (--m_read_counter == 0)
            m_read_locked = false;
    }

    std::atomic<int> m_read_counter{0};
    std::atomic<int> m_write_counter{0};
    std::atomic<bool> m_read_locked{false};
    std::atomic<bool> m_write_locked{false};
    // Taken by the hooks only, so that a counter and its flag are updated as a pair.
    std::mutex m_mutex;
};

// The shared lock and its bookkeeping exist before the first handle and are
// never destroyed, so a lock taken while static objects go away still works.
// The hooks are installed exactly once, when the lock is made.
struct ProjectDataMutexes
{
    // Members are built before this body runs, so the hooks are attached to a finished
    // reader_writer_data and before anyone can take the lock.
    ProjectDataMutexes() { reader_writer_data.init(project_data); }

    Orlisk::Lib::Threading::SharedMutexAlternativeImplementation1 project_data;
    Orlisk::Lib::Threading::DummyMutex dummy;
    KvReaderWriterData reader_writer_data;
};

ProjectDataMutexes& mutexes()
{
    // Initialisation of a local static is thread-safe: if several threads arrive first together,
    // one builds the object and the others wait for it.
    static auto* instance = new ProjectDataMutexes;
    return *instance;
}
} // namespace

KvProjectDataLockImplementation::KvProjectDataLockImplementation(KvSourceLocationInfo location)
    : m_location(std::move(location))
{
    // Called only to have the shared objects built; the returned reference is not needed here.
    mutexes();
    // Decided once and not changed afterwards, so lock and unlock of one handle reach the same
    // mutex. A class registered later does not affect handles that already exist.
    m_use_dummy_mutex = !KvProjectDataLockControl::isToLock(m_location);
}

Orlisk::Lib::Threading::ISharedMutex& KvProjectDataLockImplementation::mutex() const noexcept
{
    if (m_use_dummy_mutex)
        return mutexes().dummy;
    return mutexes().project_data;
}

bool KvProjectDataLockImplementation::isMessageThread() noexcept
{
    // With no manager the answer is false, so requests made before JUCE's message manager exists
    // take the blocking path.
    const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

namespace
{
std::atomic<KvProjectDataLockImplementation::BlockingRequestObserver> g_blocking_request_observer{nullptr};
} // namespace

void KvProjectDataLockImplementation::setMessageThreadBlockingRequestObserver(BlockingRequestObserver observer) noexcept
{
    g_blocking_request_observer.store(observer);
}

void KvProjectDataLockImplementation::notifyBlockingRequest(const KvSourceLocationInfo& location) noexcept
{
    // Loaded once into a local, so an observer reset by another thread between the test and the
    // call cannot turn into a null call.
    if (auto* observer = g_blocking_request_observer.load())
        observer(location);
}

AccessType KvProjectDataLockImplementation::getCurrentAccessType() noexcept
{
    return mutexes().reader_writer_data.getCurrentAccessType();
}

int KvProjectDataLockImplementation::getReadCounter() noexcept
{
    return mutexes().reader_writer_data.getReadCounter();
}

int KvProjectDataLockImplementation::getWriteCounter() noexcept
{
    return mutexes().reader_writer_data.getWriteCounter();
}

int KvProjectDataLockImplementation::getWriteRequestCount() noexcept
{
    return mutexes().project_data.getWriterCount();
}

std::string KvProjectDataLockImplementation::getDescription() const
{
    std::string text = "Uuid: " + m_uuid.getAbbreviatedString(4) + ", ";
    if (!m_location.isEmpty())
        text += "Location : " + m_location.getText();
    return text;
}

void KvProjectDataLockImplementation::logTrail(const char* when, const char* request) const
{
    // Handles on the dummy mutex leave no trail, since their requests say nothing about the real
    // lock.
    if (m_use_dummy_mutex)
        return;
    KV_LOG(Debug, DataLock, when << request << ". " << getDescription());
}

// On the message thread this may return without the lock; as there is no return value,
// isInstanceLocked() tells the caller what happened.
void KvProjectDataLockImplementation::lock()
{
    KV_PRECONDITION(!isInstanceLocked());
    KV_PRECONDITION(!isTry());
    if (isMessageThread())
    {
        // The observer is told before the check below, so it hears of the request even if that
        // check throws.
        notifyBlockingRequest(m_location);
        KV_LOG(Debug, DataLock, "KvProjectDataLock. lock(). Message thread. Calling try_lock() ...");
        // The counter covers write locks held by any thread, not just this one. Readers do not
        // trip the check, but they can still make the try fail.
        if (mutexes().reader_writer_data.getWriteCounter() != 0)
            KV::Util::KvAssertionControl::checkFailed(
                KV_SOURCE_LOCATION,
                "(\"Message thread must not be locked more than once\" && (reader_writer_data.getWriteCounter() == 0))");
        try_lock();
        return;
    }
    logTrail("BEFORE ", "lock");
    mutex().lock();
    // Set only once the mutex has been obtained, so a thread still waiting is not reported as
    // holding the lock.
    m_instance_locked = true;
    logTrail("   AFTER ", "lock");
    KV_POSTCONDITION(!isTry());
}

// Makes one non-blocking attempt on the handle's mutex. After a failure both flags are still
// false, so the same handle may try again.
bool KvProjectDataLockImplementation::tryRequest(const char* request, bool shared)
{
    KV_PRECONDITION(!isInstanceLocked());
    KV_PRECONDITION(!isTry());
    logTrail("BEFORE ", request);
    const bool result = shared ? mutex().try_lock_shared() : mutex().try_lock();
    m_instance_locked = result;
    // Marks the lock as obtained by a try; lock() and lock_shared() check that this mark is absent
    // on their blocking path.
    if (result)
        m_is_try = true;
    logTrail("   AFTER ", request);
    return result;
}

bool KvProjectDataLockImplementation::try_lock()
{
    const bool result = tryRequest("try_lock", false);
    if (result && !isTry())
        KV_POSTCONDITION(isTry());
    KV_LOG(Debug, DataLock, "KvProjectDataLock. try_lock() : " << (result ? "locked. " : "NOT locked. ") << getDescription());
    return result;
}

// Releases a write lock only; a handle locked shared must go through unlock_shared(), because
// m_instance_locked does not record the kind.
void KvProjectDataLockImplementation::unlock()
{
    KV_PRECONDITION(isInstanceLocked());
    logTrail("BEFORE ", "unlock");
    mutex().unlock();
    m_instance_locked = false;
    logTrail("   AFTER ", "unlock");
    KV_POSTCONDITION(!isInstanceLocked());
}

void KvProjectDataLockImplementation::lock_shared()
{
    KV_PRECONDITION(!isInstanceLocked());
    KV_PRECONDITION(!isTry());
    if (isMessageThread())
    {
        notifyBlockingRequest(m_location);
        // A negated string literal is false, so this check fails on each shared blocking request
        // from the message thread. The try below is reached only if the failed check lets
        // execution go on.
        KV_ASSERT(!"Calling lock() in main thread is not allowed. Use tryLock instead.");
        KV_LOG(Debug, DataLock, "KvProjectDataLock. lock_shared(). Message thread. Calling try_lock_shared() ...");
        try_lock_shared();
    }
    else
    {
        logTrail("BEFORE ", "lock_shared");
        mutex().lock_shared();
        m_instance_locked = true;
        logTrail("   AFTER ", "lock_shared");
        KV_POSTCONDITION(!isTry());
    }
    KV_LOG(Debug, DataLock, "KvProjectDataLock. lock_shared() : " << getDescription());
}

bool KvProjectDataLockImplementation::try_lock_shared()
{
    const bool result = tryRequest("try_lock_shared", true);
    KV_LOG(Debug, DataLock,
           "KvProjectDataLock. try_lock_shared() : " << (result ? "locked. " : "NOT locked. ") << getDescription());
    return result;
}

void KvProjectDataLockImplementation::unlock_shared()
{
    KV_PRECONDITION(isInstanceLocked());
    logTrail("BEFORE ", "unlock_shared");
    mutex().unlock_shared();
    m_instance_locked = false;
    logTrail("   AFTER ", "unlock_shared");
    KV_ASSERT(!isInstanceLocked());
}
} // namespace KV::ProjectHandling
