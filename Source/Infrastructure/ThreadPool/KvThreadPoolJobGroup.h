#pragma once

#include "Infrastructure/ThreadPool/KvIProgressConsumer.h"
#include "Infrastructure/ThreadPool/KvProgressDelivery.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Threading/MutexWrapper.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KV::ThreadPool
{
// Work that must run after the pool's and the group's locks are released:
// application messages, progress-consumer calls and job-finished callbacks.
using KvDeferredActions = std::vector<std::function<void()>>;

// The jobs of one job-group id: owns them, combines their progress for the
// progress consumers, announces each job's end and the end of the whole group.
// Always owned by a shared pointer: its jobs reach it only through a weak one,
// so a job kept alive past the group's end cannot call into a freed group.
class KvJobGroup : public std::enable_shared_from_this<KvJobGroup>
{
public:
    struct JobStateCounts
    {
        std::int32_t pending = 0;
        std::int32_t running = 0;
        std::int32_t finished = 0;
        std::int32_t cancelled = 0;
    };

    // One job's share in the group percentage.
    struct ProgressInput
    {
        std::int32_t value = 0;
        std::int32_t max_value = 100;
        std::int32_t weight = 0;
        bool finished = false;
    };

    static constexpr int default_remove_job_timeout_ms = 30000;

    // remove_job_timeout_ms: how long the destructor waits, twice, for a job
    // still on a worker before it leaves the job alive instead of deleting it.
    KvJobGroup(KvJobGroupId job_group_id, juce::ThreadPool& thread_pool,
               int remove_job_timeout_ms = default_remove_job_timeout_ms);
    ~KvJobGroup();

    KvJobGroup(const KvJobGroup&) = delete;
    KvJobGroup& operator=(const KvJobGroup&) = delete;

    // False when the group is stopped: the job is not taken and stays with the caller.
    bool addJob(KvJob* job, KvDeferredActions& after_unlock);
    void onJobProgress(KvJobControlObject& control);
    // Sets a job's progress without holding the group's lock while the
    // consumers are told; false when the group has no such job.
    bool setJobProgressValue(const KvJobId& job_id, int value);
    void jobFinished(KvJobControlObject& report, bool& all_finished, KvDeferredActions& after_unlock);
    void requestStopAllJobs();

    void addProgressConsumer(std::shared_ptr<KvIProgressConsumer> consumer, KvJobGroupId job_group_id);
    void removeProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId job_group_id);

    KvJob* findJob(const KvJobId& job_id) const;
    std::vector<KvJob*> getJobs() const;
    bool isCancelled() const { return m_cancelled.load(); }
    KvJobGroupId getJobGroupId() const { return m_job_group_id; }
    bool areAllJobsFinished() const;
    JobStateCounts getJobStateCounts() const;
    std::string getStatusText() const;
    double getProgress() const;

    // The group percentage: equal shares for jobs without a weight; a zero
    // maximum or zero total weight counts as 0 % (100 % once finished).
    static double computeGroupPercentage(const std::vector<ProgressInput>& jobs);
    // Name of the running job that matches the percentage, empty when none runs.
    static juce::String selectProgressText(const std::vector<juce::String>& running_names, double progress);

private:
    void handleAllJobsFinished(KvDeferredActions& after_unlock);
    // True when the end report of every job has been handled (also with no job).
    bool areAllEndsReported() const;
    // For a job whose end was never handled: its finished callback, with the
    // job marked finished and cancelled, inside the try/catch wrapper.
    static void callFinishedCallbackAtTeardown(const KvJobControlObject& control);

    juce::ThreadPool& m_thread_pool;
    const KvJobGroupId m_job_group_id;
    const int m_remove_job_timeout_ms;
    // Shared with the deferred actions, which may run after the group is gone.
    std::shared_ptr<KvProgressDelivery> m_delivery = std::make_shared<KvProgressDelivery>();
    std::vector<KvJob*> m_jobs;
    mutable Orlisk::Lib::Threading::MutexWrapper<std::mutex> m_mutex;
    std::int32_t m_progress_log_step = 10;
    std::atomic<bool> m_cancelled{false};
    double m_last_logged_progress = 0;
    double m_progress = 0;
    std::vector<std::shared_ptr<KvIProgressConsumer>> m_progress_consumers;
};
} // namespace KV::ThreadPool
