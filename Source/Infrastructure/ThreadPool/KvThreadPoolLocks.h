#pragma once

#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/RaiiBase.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace KV::ThreadPool
{
enum JobLockMode : std::uint32_t
{
    // Jobs of the locked groups added while the lock lives are deleted.
    DeleteAddedJobsWhileLocked = 1,
    // The constructor cancels the locked groups and waits until they are gone.
    CancelAndWaitForFinishedJobs = 2
};

// Scope-bound lock on job groups: while it lives, the pool holds back the
// start of every job of the listed groups.
class KvThreadPoolJobLock : public Orlisk::Lib::Util::RaiiBase
{
public:
    KvThreadPoolJobLock(JobLockMode mode, const JobGroupIdVector& job_groups, const KvSourceLocationInfo& location);
    explicit KvThreadPoolJobLock(JobLockMode mode);
    ~KvThreadPoolJobLock() override;

    KvThreadPoolJobLock(const KvThreadPoolJobLock&) = delete;
    KvThreadPoolJobLock& operator=(const KvThreadPoolJobLock&) = delete;

    static std::int32_t getRefCounter() { return m_ref_counter.load(); }
    // How many locks on the group have been released. Whoever changes data
    // the group's jobs read holds such a lock, so a job made from data read
    // at one count must not start at another: the data may have changed
    // between (the count is raised before held-back jobs are let go).
    static std::uint64_t getReleaseCount(KvJobGroupId group);

private:
    void lockJobGroups(const JobGroupIdVector& job_groups, const KvSourceLocationInfo& location);
    void unlockJobGroups();

    JobGroupIdVector m_job_groups;
    KvIThreadPool* m_thread_pool_interface = nullptr;
    JobLockMode m_lock_mode;

    static inline std::atomic<std::int32_t> m_ref_counter{0};
    static constexpr std::size_t group_count = KV::Enum::count<KvJobGroupId>();
    static inline std::array<std::atomic<std::uint64_t>, group_count> m_release_counts{};
};
} // namespace KV::ThreadPool
