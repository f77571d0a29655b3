#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"

namespace KV::ProjectHandling
{
class KvProjectDataAccess;
}
#include "Support/KvBoundedThread.h"

namespace KV::Test
{
// Holds the project-data lock on a thread of its own from construction
// (which returns once the lock is taken, or after ten seconds without it)
// until destruction, as a worker thread would while the user interface runs.
class KvProjectDataLockHolder
{
public:
    explicit KvProjectDataLockHolder(KV::ProjectHandling::AccessType access);
    // Also changes the data once the lock is taken, after the constructor
    // has returned: a reader that skips the lock then races with the change,
    // which ThreadSanitizer reports.
    KvProjectDataLockHolder(KV::ProjectHandling::AccessType access,
                            std::function<void(KV::ProjectHandling::KvProjectDataAccess&)> change);
    ~KvProjectDataLockHolder();

    KvProjectDataLockHolder(const KvProjectDataLockHolder&) = delete;
    KvProjectDataLockHolder& operator=(const KvProjectDataLockHolder&) = delete;

    bool isHeld() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_held = false;
    bool m_release = false;
    std::unique_ptr<KvBoundedThread> m_thread;
};
} // namespace KV::Test
