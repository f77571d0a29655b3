#pragma once

#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJobGroup.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Threading/MutexWrapper.h"
#include "Threading/WakeUpSignal.h"

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace KV::ThreadPool
{
// Runs the application's long jobs on a fixed set of worker threads, one job
// group per group id; requests arrive as calls or as pool messages handled on
// the thread-pool message thread.
class KvThreadPool : public KvIThreadPool
{
public:
    KvThreadPool();
    explicit KvThreadPool(int number_of_threads);
    ~KvThreadPool() override;

    KvJobId launchJob(const std::string& name, std::function<void()> job, KvJobGroupId group,
                      std::function<void(KvJobControlObject&)> finished) override;
    bool hasJobGroup(KvJobGroupId group) override;
    bool hasDeferredJobs() override;
    void setThreadPriority(JuceThreadPriority priority) override;
    void cancelAllAndWaitForFinishedJobs() override;
    void cancelAndWaitForFinishedJobs(const JobGroupIdVector& groups, const KvSourceLocationInfo& location) override;
    void inhibitJobGroupStart(const JobGroupIdVector& groups, bool deleteAddedJobs) override;
    void uninhibitJobGroupStart(const JobGroupIdVector& groups, bool deleteAddedJobs = false) override;
    void addProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId group) override;
    void removeProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId group) override;
    void setJobProgressValue(const KvJobId& job_id, double value) override;
    void logStatus() override;

    // Pool messages, called by the thread-pool message thread.
    void handleMessage(const KvTPMessageAddJobNoParam::SharedPtr& message);
    void handleMessage(const KvTPMessageAddJobWithParam::SharedPtr& message);
    void handleMessage(const KvTPMessageStartJob::SharedPtr& message);
    void handleMessage(const KvTPMessageJobFinished::SharedPtr& message);
    void handleMessage(const KvTPMessageCancelAllJobsInGroup::SharedPtr& message);
    void handleMessage(const KvTPMessageCancelAllJobs::SharedPtr& message);

    // The run-finished callback of every job: progress to the maximum, then the end report.
    void onJobFinished(KvJobControlObject& control);

    static juce::Thread::Priority toJucePriority(JuceThreadPriority priority);

    // How often the cancel waits look whether the pool's message thread still
    // runs (a group leaving the pool wakes them at once). For tests.
    void setCancelWaitPollStep(std::chrono::milliseconds step);

private:
    bool addJob(KvJob* job, KvDeferredActions& after_unlock);
    void startJob(const KvJobId& job_id);
    void startDeferredJobs(const JobGroupIdVector& groups);
    void deleteJobGroup(std::shared_ptr<KvJobGroup>& group);
    std::shared_ptr<KvJobGroup> createJobGroup(KvJobGroupId group_id);
    void attachProgressConsumers(const std::shared_ptr<KvJobGroup>& group);
    void stopAllJobGroups();
    KvJob* findJob(const KvJobId& job_id) const;
    bool isStartHeldBack(KvJobGroupId group_id) const;
    // A refused job is deleted; whoever waits for it is told through its
    // finished callback (after the locks are released).
    void refuseJob(KvJob* job, KvDeferredActions& after_unlock);
    KvJob::JobFunctor makeRunFinishedCallback();

    static void runDeferred(KvDeferredActions& actions);
    // Asks every worker to leave and waits until each has ended, with no time limit.
    void endWorkers();

    juce::ThreadPool m_thread_pool;
    std::map<KvJobGroupId, std::shared_ptr<KvJobGroup>> m_job_group_map;
    // Groups out of the map whose end (callbacks, destruction) is still being handled.
    std::vector<std::weak_ptr<KvJobGroup>> m_ending_groups;
    mutable std::recursive_mutex m_mutex;
    Orlisk::Lib::Threading::MutexWrapper<std::mutex> m_progress_consumers_mutex;
    std::multimap<KvJobGroupId, std::shared_ptr<KvIProgressConsumer>> m_progress_consumers;
    JobGroupIdVector m_inhibit_start_list;
    std::vector<KvJob*> m_deferred_jobs;
    // Groups whose newly added jobs are deleted, one entry per lock that asked.
    JobGroupIdVector m_delete_added_job_groups;
    std::atomic<juce::Thread::Priority> m_worker_priority;
    // Notified whenever a group has left m_job_group_map and its end was handled.
    Orlisk::Lib::Threading::WakeUpSignal m_groups_removed;
    std::atomic<int> m_cancel_wait_step_ms{50};
    std::atomic<int> m_cancel_all_wait_step_ms{200};
};
} // namespace KV::ThreadPool
