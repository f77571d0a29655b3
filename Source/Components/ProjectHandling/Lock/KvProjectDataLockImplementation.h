#pragma once

#include <atomic>

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Threading/ISharedMutex.h"
#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/KvUuid.h"

namespace KV::ProjectHandling
{
// One lock object's handle on the single process-wide project-data
// reader/writer lock (writer-preferring, releasable on another thread). A
// handle made in a member function of an exempted class works on a mutex that
// never blocks. On the message thread every blocking request becomes a try:
// the message thread never waits for project data.
class KvProjectDataLockImplementation : public Orlisk::Lib::Threading::ISharedMutex
{
public:
    explicit KvProjectDataLockImplementation(KvSourceLocationInfo location);
    ~KvProjectDataLockImplementation() override = default;

    KvProjectDataLockImplementation(const KvProjectDataLockImplementation&) = delete;
    KvProjectDataLockImplementation& operator=(const KvProjectDataLockImplementation&) = delete;

    void lock() override;
    bool try_lock() override;
    void unlock() override;
    void lock_shared() override;
    bool try_lock_shared() override;
    void unlock_shared() override;

    bool isInstanceLocked() const noexcept { return m_instance_locked.load(); }
    bool isTry() const noexcept { return m_is_try.load(); }
    bool usesDummyMutex() const noexcept { return m_use_dummy_mutex; }

    // The kind in which any thread holds the shared lock now: Read while a
    // read lock is held, else Write while the write lock is held.
    static AccessType getCurrentAccessType() noexcept;
    // Read locks held now, by all handles on the real lock.
    static int getReadCounter() noexcept;
    // Write locks held now (0 or 1).
    static int getWriteCounter() noexcept;
    // Write requests on the real lock now, the waiting ones included.
    static int getWriteRequestCount() noexcept;

    // Whether the calling thread is the JUCE message thread. False while no
    // message manager exists: asking never creates one.
    static bool isMessageThread() noexcept;

    // Test hook: told of every blocking request made on the message thread
    // (which only tries), with the request's location; null for none.
    using BlockingRequestObserver = void (*)(const KvSourceLocationInfo& location);
    static void setMessageThreadBlockingRequestObserver(BlockingRequestObserver observer) noexcept;

private:
    static void notifyBlockingRequest(const KvSourceLocationInfo& location) noexcept;

    Orlisk::Lib::Threading::ISharedMutex& mutex() const noexcept;
    // The common steps of both tries.
    bool tryRequest(const char* request, bool shared);
    std::string getDescription() const;
    void logTrail(const char* when, const char* request) const;

    KV::Util::KvUuid m_uuid;
    // Atomic: a lock taken without thread accounting is released on another thread.
    std::atomic<bool> m_instance_locked{false};
    std::atomic<bool> m_is_try{false};
    bool m_use_dummy_mutex = false;
    KvSourceLocationInfo m_location;
};
} // namespace KV::ProjectHandling
