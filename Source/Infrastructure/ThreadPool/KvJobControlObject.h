#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace KV::ThreadPool
{
class KvJob;

// The one record through which a job reports progress and its group learns
// about the job. Copies travel in the job-finished messages. Values that the
// worker, the pool thread and a stop request touch concurrently are atomic,
// so a copy can be taken while another thread writes them.
class KvJobControlObject
{
public:
    using Callback = std::function<void(KvJobControlObject&)>;

    KvJobControlObject(KvJob* job, KvJobId job_id, KvJobGroupId job_group_id);
    KvJobControlObject(const KvJobControlObject& other);
    KvJobControlObject& operator=(const KvJobControlObject&) = delete;

    KvJob* getJob() const { return m_job; }
    JobState getJobState() const;
    bool isPending() const { return getJobState() == JobState::Pending; }
    bool isFinished() const { return getJobState() == JobState::Finished; }

    // Stores the value (clamped to the maximum) and tells the progress callback.
    void setProgressValue(int value);
    void addProgressValue(int delta);

    std::string getDescription() const;

    KvJob* m_job;
    Callback m_progress_callback;
    Callback m_job_finished_callback;
    KvJobId m_job_id;
    KvJobGroupId m_job_group_id;
    std::atomic<std::int32_t> m_progress_max_value{100};
    std::atomic<std::int32_t> m_progress_value{0};
    std::atomic<std::int32_t> m_progress_weight{0};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
};
} // namespace KV::ThreadPool
