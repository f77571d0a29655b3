/*
 * Holds back the jobs of the listed groups for the lifetime of a lock object and, if the mode asks
 * for it, also cancels them and waits. The constructor finds the pool through the interface
 * registry, and the destructor lifts the hold for the stored groups. The lock counter and the
 * per-group release counts are static, so all locks share them.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ThreadPool
{
KvThreadPoolJobLock::KvThreadPoolJobLock(JobLockMode mode) : m_lock_mode(mode)
{
    m_thread_pool_interface = InterfaceManager().getInterface<KvIThreadPool>();
    // Tested before this lock is counted: with 0 or 1 other locks it passes, with 2 it reports a
    // failure.
    if (m_ref_counter.load() > 1)
        KV::Util::KvAssertionControl::checkFailed(
            KvSourceLocationInfo(__FILE__, __LINE__,
                                 "KV::ThreadPool::KvThreadPoolJobLock::KvThreadPoolJobLock(KV::ThreadPool::JobLockMode)"),
            "m_ref_counter <= 1");
    ++m_ref_counter;
}

KvThreadPoolJobLock::KvThreadPoolJobLock(JobLockMode mode, const JobGroupIdVector& job_groups,
                                         const KvSourceLocationInfo& location)
    : KvThreadPoolJobLock(mode)
{
    // The delegated constructor has finished: the destructor runs if locking throws.
    lockJobGroups(job_groups, location);
}

KvThreadPoolJobLock::~KvThreadPoolJobLock()
{
    --m_ref_counter;
    unlockJobGroups();
}

void KvThreadPoolJobLock::lockJobGroups(const JobGroupIdVector& job_groups, const KvSourceLocationInfo& location)
{
    // Stored before the pool is called, so the destructor knows what to release even if cancelling
    // or waiting throws.
    m_job_groups = job_groups;
    // Held back before cancelled, so no job of these groups starts in between.
    m_thread_pool_interface->inhibitJobGroupStart(job_groups, (m_lock_mode & DeleteAddedJobsWhileLocked) != 0);
    if ((m_lock_mode & CancelAndWaitForFinishedJobs) != 0)
        m_thread_pool_interface->cancelAndWaitForFinishedJobs(job_groups, location);
}

std::uint64_t KvThreadPoolJobLock::getReleaseCount(KvJobGroupId group)
{
    const auto index = static_cast<std::size_t>(group);
    return index < group_count ? m_release_counts[index].load() : 0;
}

void KvThreadPoolJobLock::unlockJobGroups()
{
    for (const auto group : m_job_groups)
        if (const auto index = static_cast<std::size_t>(group); index < group_count)
            ++m_release_counts[index];
    m_thread_pool_interface->uninhibitJobGroupStart(m_job_groups, (m_lock_mode & DeleteAddedJobsWhileLocked) != 0);
    m_job_groups.clear();
}
} // namespace KV::ThreadPool
