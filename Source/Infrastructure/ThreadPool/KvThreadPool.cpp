/*
 * Runs jobs on a framework thread pool in groups that are stopped, held back and ended together. A
 * job arrives through launchJob or an add message, joins its group and goes to the workers when
 * started, unless its group is held back or cancelled. Once it has run, onJobFinished posts a
 * message whose handler updates the group and removes it after its last job. The pool lock guards
 * the group map, deferred jobs and hold-back lists; callbacks are collected under it and run after
 * its release.
 */
#include "Infrastructure/ThreadPool/KvThreadPool.h"
#include "Infrastructure/ThreadPool/KvSaturatingInt.h"
#include "Infrastructure/ThreadPool/KvLockWithoutLogWait.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "Infrastructure/ThreadPool/KvIThreadPoolMessageThread.h"
#include "Infrastructure/ThreadPool/KvThreadPoolThread.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJobWithParams.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Threading/WaitForAnotherThread.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KV::ThreadPool
{
namespace
{
constexpr JuceThreadPriority default_priority = 9;

bool contains(const JobGroupIdVector& groups, KvJobGroupId id)
{
    return std::find(groups.begin(), groups.end(), id) != groups.end();
}

// Compares ownership, not pointers, so it still recognises a group that has been destroyed, when
// lock() would give null for every ended group.
bool sameGroup(const std::weak_ptr<KvJobGroup>& a, const std::weak_ptr<KvJobGroup>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// Takes out one entry, not all equal ones: a group inhibited twice stays held back until it has
// been released twice.
void removeFirst(JobGroupIdVector& groups, KvJobGroupId id)
{
    if (auto it = std::find(groups.begin(), groups.end(), id); it != groups.end())
        groups.erase(it);
}

} // namespace

KvThreadPool::KvThreadPool() : KvThreadPool(juce::SystemStats::getNumCpus())
{
}

KvThreadPool::KvThreadPool(int number_of_threads)
    : m_thread_pool(std::max(1, number_of_threads), 0, toJucePriority(default_priority)),
      m_worker_priority(toJucePriority(default_priority))
{
}

// The lock is released before the workers are ended, because a job that is still running may call
// back into the pool and need it.
KvThreadPool::~KvThreadPool()
{
    {
        KvLockWithoutLogWait lock(m_mutex);
        if (!m_job_group_map.empty())
            KV::Util::KvAssertionControl::logAssertion(
                KvSourceLocationInfo(__FILE__, __LINE__, "KV::ThreadPool::KvThreadPool::~KvThreadPool()"),
                "m_job_group_map.size() == 0");
        if (m_thread_pool.getNumJobs() != 0)
            KV::Util::KvAssertionControl::logAssertion(
                KvSourceLocationInfo(__FILE__, __LINE__, "KV::ThreadPool::KvThreadPool::~KvThreadPool()"),
                "m_thread_pool.getNumJobs() == 0");
    }
    endWorkers();
}

// Each worker gets one exit job that records its thread and tells it to leave its loop. With 4
// workers the wait goes on until 4 threads are recorded, and then each one is joined.
void KvThreadPool::endWorkers()
{
    // The framework's pool gives a worker half a second to end and then kills
    // it, which on a busy machine hits an idle worker that was not scheduled
    // in time. The workers are ended here first, however long that takes.
    m_thread_pool.removeAllJobs(true, -1);

    struct Exits
    {
        Orlisk::Lib::Threading::MutexWrapper<std::mutex> mutex;
        std::vector<juce::Thread*> threads;
        Orlisk::Lib::Threading::WakeUpSignal ran;
    };
    // Shared with the exit jobs, so that the mutex and the signal live until the last of them has
    // let go.
    const auto exits = std::make_shared<Exits>();
    const int workers = m_thread_pool.getNumThreads();
    // A worker that took its exit job leaves its loop on return, so each takes one.
    for (int i = 0; i < workers; ++i)
        m_thread_pool.addJob(std::function<juce::ThreadPoolJob::JobStatus()>([exits] {
            KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                KvSourceLocationInfo(__FILE__, __LINE__, "KV::ThreadPool::KvThreadPool::endWorkers()"),
                [&exits] {
                    auto* thread = juce::Thread::getCurrentThread();
                    thread->signalThreadShouldExit();
                    {
                        std::lock_guard lock(exits->mutex);
                        exits->threads.push_back(thread);
                    }
                    exits->ran.notifyAll();
                },
                KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::FinallyInvocationData());
            return juce::ThreadPoolJob::jobHasFinished;
        }));

    Orlisk::Lib::Threading::WaitForAnotherThread waiter(
        [&exits, workers] {
            std::lock_guard lock(exits->mutex);
            return static_cast<int>(exits->threads.size()) < workers;
        },
        KvSourceLocationInfo(__FILE__, __LINE__, "void KV::ThreadPool::KvThreadPool::endWorkers()"), 200, 0, exits->ran);
    waiter.wait();
    // Joined with no time limit, so the framework's pool later finds its threads ended and has
    // none to kill.
    for (auto* thread : exits->threads)
        thread->waitForThreadToExit(-1);
}

// Maps the numeric scale to the framework's five levels; each bound belongs to the lower level. 6
// gives normal, 7 gives high, and the default 9 passes every bound and gives highest.
juce::Thread::Priority KvThreadPool::toJucePriority(JuceThreadPriority priority)
{
    using P = juce::Thread::Priority;
    if (priority <= 1)
        return P::background;
    if (priority <= 3)
        return P::low;
    if (priority <= 6)
        return P::normal;
    if (priority <= 8)
        return P::high;
    return P::highest;
}

// Runs the collected actions in the order they were added. Call it without the pool lock: an
// action may be a caller's callback that takes other locks or waits for another thread.
void KvThreadPool::runDeferred(KvDeferredActions& actions)
{
    for (auto& action : actions)
        action();
    actions.clear();
}

// The callback captures this, so the pool must outlive its jobs; the destructor ends the workers
// for that reason too.
KvJob::JobFunctor KvThreadPool::makeRunFinishedCallback()
{
    return [this](KvJobControlObject& control) { onJobFinished(control); };
}

// Adds and starts the job under one lock, so no stop or hold-back can come between the two steps.
// If the job is refused, the null id is returned, and the finished callback has already run on
// this thread by then.
KvJobId KvThreadPool::launchJob(const std::string& name, std::function<void()> job, KvJobGroupId group,
                                std::function<void(KvJobControlObject&)> finished)
{
    KvDeferredActions after_unlock;
    const KvJobId job_id;
    bool accepted = false;
    {
        KvLockWithoutLogWait lock(m_mutex);
        auto* new_job = new KvJob(
            juce::String(name), job_id, group, [job = std::move(job)](KvJobControlObject&) { job(); },
            makeRunFinishedCallback());
        // Set before addJob, since a refusal copies the callback out of the control object and
        // then deletes the job.
        new_job->getControlObject().m_job_finished_callback = std::move(finished);
        accepted = addJob(new_job, after_unlock);
        if (accepted)
            startJob(job_id);
    }
    runDeferred(after_unlock);
    return accepted ? job_id : KvJobId::null();
}

// A group whose last job has ended counts as absent here, even while its final callbacks are still
// running.
bool KvThreadPool::hasJobGroup(KvJobGroupId group)
{
    KvLockWithoutLogWait lock(m_mutex);
    return m_job_group_map.find(group) != m_job_group_map.end();
}

bool KvThreadPool::hasDeferredJobs()
{
    KvLockWithoutLogWait lock(m_mutex);
    return !m_job_group_map.empty() && !m_inhibit_start_list.empty() && !m_deferred_jobs.empty();
}

void KvThreadPool::setThreadPriority(JuceThreadPriority priority)
{
    const int priority_as_int = priority;
    KV_ASSERT(priority_as_int >= 0 && priority_as_int < 10);
    // The framework sets a worker's priority when it starts the worker and
    // offers no way to change it later; the value is kept and logged.
    m_worker_priority = toJucePriority(priority);
    KV_LOG(Info, ThreadPool,
           "Thread pool worker priority " << priority_as_int << " requested; workers keep the priority they were started with.");
}

// Affects waits that begin later; a wait already under way keeps the step it read when it was set
// up.
void KvThreadPool::setCancelWaitPollStep(std::chrono::milliseconds step)
{
    m_cancel_wait_step_ms = static_cast<int>(step.count());
    m_cancel_all_wait_step_ms = static_cast<int>(step.count());
}

// Requests the stop of every group, waits until all have gone and then reports the workers as
// finished to the shutdown synchronizer. Like the wait for single groups, it depends on the
// message thread, which handles the end reports.
void KvThreadPool::cancelAllAndWaitForFinishedJobs()
{
    {
        KvLockWithoutLogWait lock(m_mutex);
        stopAllJobGroups();
    }

    Orlisk::Lib::Threading::WaitForAnotherThread waiter(
        [this] {
            KvLockWithoutLogWait lock(m_mutex);
            // Ending groups count as well: they have left the map, but their callbacks may still
            // be running.
            if (m_job_group_map.empty() && m_ending_groups.empty())
                return false;
            // Without the message thread no end report is handled any more.
            if (!isThreadPoolMessageThreadRunning())
            {
                KV_LOG(Error, ThreadPool, "Thread pool message thread not running; job groups left: "
                                              << static_cast<int>(m_job_group_map.size()));
                return false;
            }
            return true;
        },
        KvSourceLocationInfo(__FILE__, __LINE__, "void KV::ThreadPool::KvThreadPool::cancelAllAndWaitForFinishedJobs()"),
        m_cancel_all_wait_step_ms.load(), 0, m_groups_removed);
    waiter.wait();

    using KV::Lifecycle::KvIShutdownSynchronizer;
    // Also reached when the wait was given up for lack of a message thread, so that shutdown gets
    // its report in that case too.
    InterfaceManager().getInterface<KvIShutdownSynchronizer>()->reportAsyncTaskFinished(
        KvIShutdownSynchronizer::EntitiesToWaitForQuit::ThreadPoolWorkerThreads);
}

// Remembers the listed groups that exist now, asks them to stop, and returns when none of them is
// left in the map or in the ending list. Called from the message thread or from a job of a listed
// group, it fails a check and returns without stopping anything.
void KvThreadPool::cancelAndWaitForFinishedJobs(const JobGroupIdVector& groups, const KvSourceLocationInfo& location)
{
    // Waiting on the thread that deletes the groups would wait for ever.
    if (auto* thread = dynamic_cast<KvThreadPoolThread*>(InterfaceManager().hasInterface<KvIThreadPoolMessageThread>()
                                                             ? InterfaceManager().getInterface<KvIThreadPoolMessageThread>()
                                                             : nullptr);
        thread != nullptr && thread->isCurrentThread())
    {
        KV::Util::KvAssertionControl::checkFailed(location, "!\"cancelAndWaitForFinishedJobs on the thread pool message thread\"");
        return;
    }
    // Waiting inside a job of one of these groups would wait for itself.
    if (auto* current = dynamic_cast<KvJob*>(juce::ThreadPoolJob::getCurrentThreadPoolJob()))
        if (contains(groups, current->getJobGroupId()))
        {
            KV::Util::KvAssertionControl::checkFailed(location, "!\"cancelAndWaitForFinishedJobs inside a job of a listed group\"");
            return;
        }

    // Stopped and waited for are the groups that exist now. A job added
    // meanwhile makes a fresh group that the caller holds back; waiting for
    // it would never end. The stop is made here, not by a queued message: a
    // message handled later would cancel that fresh group instead.
    std::vector<std::weak_ptr<KvJobGroup>> cancelled;
    // Released after the lock: the last owner destroys a group.
    std::vector<std::shared_ptr<KvJobGroup>> ending_held;
    {
        KvLockWithoutLogWait lock(m_mutex);
        for (const auto group : groups)
            if (auto it = m_job_group_map.find(group); it != m_job_group_map.end())
            {
                // Held weakly, so that a waiting caller does not keep the group alive after the
                // message thread has released it.
                cancelled.push_back(it->second);
                it->second->requestStopAllJobs();
            }
        // Out of the list already, but its callbacks may still run.
        for (const auto& ending : m_ending_groups)
            if (auto group = ending.lock(); group != nullptr)
            {
                if (contains(groups, group->getJobGroupId()))
                    cancelled.push_back(ending);
                ending_held.push_back(std::move(group));
            }
    }
    // Dropped before the wait and not at the end of the function, or these references would keep
    // the ended groups alive all the while.
    ending_held.clear();

    // Woken when a group leaves the map; the pause bounds only how late a
    // stopped message thread is seen.
    Orlisk::Lib::Threading::WaitForAnotherThread waiter(
        [this, &cancelled] {
            // Released after the lock: the last owner destroys a group, which may wait for a worker.
            std::vector<std::shared_ptr<KvJobGroup>> alive;
            // A group that is already destroyed gives no pointer and counts as ended; its
            // callbacks ran before the message thread released it.
            for (const auto& weak_group : cancelled)
                if (auto group = weak_group.lock())
                    alive.push_back(std::move(group));
            bool any = false;
            {
                KvLockWithoutLogWait lock(m_mutex);
                for (const auto& group : alive)
                {
                    const auto it = m_job_group_map.find(group->getJobGroupId());
                    // The pointer is compared as well as the id. If group A has ended and a new
                    // job has made a fresh A, the lookup finds an entry with another pointer, and
                    // the wait does not extend to it.
                    any = any || (it != m_job_group_map.end() && it->second == group) ||
                          std::any_of(m_ending_groups.begin(), m_ending_groups.end(),
                                      [&group](const auto& ending) { return sameGroup(ending, group); });
                }
            }
            // Without the message thread no group is deleted any more.
            return any && isThreadPoolMessageThreadRunning();
        },
        KvSourceLocationInfo(__FILE__, __LINE__,
                             "void KV::ThreadPool::KvThreadPool::cancelAndWaitForFinishedJobs(const "
                             "KV::ThreadPool::JobGroupIdVector &, const KvSourceLocationInfo &)"),
        m_cancel_wait_step_ms.load(), 0, m_groups_removed);
    waiter.wait();
}

// Entries are appended even if the group is listed already, so nested calls add up. With
// deleteAddedJobs set, jobs added from now on are refused; without it they are accepted and
// deferred when their start is requested.
void KvThreadPool::inhibitJobGroupStart(const JobGroupIdVector& groups, bool deleteAddedJobs)
{
    KvLockWithoutLogWait lock(m_mutex);
    if (deleteAddedJobs)
        m_delete_added_job_groups.insert(m_delete_added_job_groups.end(), groups.begin(), groups.end());
    m_inhibit_start_list.insert(m_inhibit_start_list.end(), groups.begin(), groups.end());

    Orlisk::Lib::Util::StringConcat text;
    text << "Added job groups to inhibit start list:";
    for (const auto group : m_inhibit_start_list)
        text << getJobGroupIdName(group) << " ";
    KvLogger::log(Orlisk::Lib::Logging::LogLevel::Info, LogModule::ThreadPool, text);
}

// Undoes one earlier inhibit call and must get the same deleteAddedJobs value. After an inhibit
// with true, a release with false leaves the group in the delete list, where it still refuses new
// jobs and holds back starts.
void KvThreadPool::uninhibitJobGroupStart(const JobGroupIdVector& groups, bool deleteAddedJobs)
{
    KvDeferredActions after_unlock;
    {
        KvLockWithoutLogWait lock(m_mutex);
        Orlisk::Lib::Util::StringConcat text;
        text << "Removed job groups from inhibit start list:";
        for (const auto group : groups)
        {
            text << getJobGroupIdName(group) << " ";
            removeFirst(m_inhibit_start_list, group);
            if (deleteAddedJobs)
                removeFirst(m_delete_added_job_groups, group);
        }
        KvLogger::log(Orlisk::Lib::Logging::LogLevel::Info, LogModule::ThreadPool, text);
        // Comes after the removals, because startJob checks the lists again and would defer the
        // jobs once more.
        startDeferredJobs(groups);
    }
    runDeferred(after_unlock);
}

// Takes effect for groups created from now on: createJobGroup passes on the consumers registered
// at that moment.
void KvThreadPool::addProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId group)
{
    std::lock_guard lock(m_progress_consumers_mutex);
    m_progress_consumers.emplace(group, consumer);
}

// Removes one matching registration. Groups that already exist are not told and keep the consumers
// they were given.
void KvThreadPool::removeProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId group)
{
    std::lock_guard lock(m_progress_consumers_mutex);
    auto [first, last] = m_progress_consumers.equal_range(group);
    for (auto it = first; it != last; ++it)
        if (it->second == consumer)
        {
            m_progress_consumers.erase(it);
            return;
        }
}

// An id that belongs to no group is ignored. The value is cut to a whole number: 42.9 is passed on
// as 42, and NaN as 0.
void KvThreadPool::setJobProgressValue(const KvJobId& job_id, double value)
{
    // The consumers are told without the pool lock.
    std::shared_ptr<KvJobGroup> owner;
    {
        KvLockWithoutLogWait lock(m_mutex);
        for (const auto& [id, group] : m_job_group_map)
            if (group->findJob(job_id) != nullptr)
            {
                // The shared reference keeps the group alive after the lock is released, even if
                // its last job ends meanwhile.
                owner = group;
                break;
            }
    }
    if (owner != nullptr)
        owner->setJobProgressValue(job_id, saturatingInt(value));
}

// addJob, startJob and the job-finished handler call this with the pool lock held, so m_mutex must
// be of a kind that its owner can lock again.
void KvThreadPool::logStatus()
{
    KvLockWithoutLogWait lock(m_mutex);
    if (m_job_group_map.empty())
    {
        KV_LOG(Debug, ThreadPool, "Currently no worker threads active in thread pool.");
        return;
    }

    KvLogger::beginMultipleLogs();
    // Gives up the log block on every way out, also when building a status text throws; otherwise
    // other threads could not get the block.
    auto release = Orlisk::Lib::Util::finally([] { KV::Threading::releaseMultipleLogsOwnership(); });
    KV_LOG(Debug, ThreadPool, "Status of worker threads in thread pool:");
    for (const auto& [id, group] : m_job_group_map)
    {
        KV_LOG(Debug, ThreadPool, " - " << group->getStatusText());
        for (const auto* job : group->getJobs())
            KV_LOG(Debug, ThreadPool, "   - " << job->getControlObject().getDescription());
    }
}

// Creates the job under the sender's id but does not start it; a start message has to follow.
// After addJob the pointer must not be used here, since a refused job has been deleted.
void KvThreadPool::handleMessage(const KvTPMessageAddJobNoParam::SharedPtr& message)
{
    KvDeferredActions after_unlock;
    {
        KvLockWithoutLogWait lock(m_mutex);
        const auto& payload = message->getPayload();
        KV_ASSERT(payload.getName().length() > 0 && "msg->getName().length() > 0");
        auto* job = new KvJob(payload.getName(), payload.getJobId(), payload.getJobGroupId(), payload.getJobFunctor(),
                              makeRunFinishedCallback());
        job->getControlObject().m_job_finished_callback = payload.getJobFinishedCallback();
        addJob(job, after_unlock);
    }
    runDeferred(after_unlock);
}

void KvThreadPool::handleMessage(const KvTPMessageAddJobWithParam::SharedPtr& message)
{
    KvDeferredActions after_unlock;
    {
        KvLockWithoutLogWait lock(m_mutex);
        const auto& payload = message->getPayload();
        KV_ASSERT(payload.getName().length() > 0 && "msg->getName().length() > 0");
        auto* job = new KvJobWithParams(payload.getName(), payload.getJobId(), payload.getJobGroupId(),
                                        payload.getJobFunctor(), payload.getParams(), makeRunFinishedCallback());
        job->getControlObject().m_job_finished_callback = payload.getJobFinishedCallback();
        addJob(job, after_unlock);
    }
    runDeferred(after_unlock);
}

void KvThreadPool::handleMessage(const KvTPMessageStartJob::SharedPtr& message)
{
    KvLockWithoutLogWait lock(m_mutex);
    startJob(message->getPayload().getJobId());
}

// Books the end of one job in its group. After the group's last job it runs three steps in order:
// the callbacks, the release of the group, and the waking of those who wait for its end.
void KvThreadPool::handleMessage(const KvTPMessageJobFinished::SharedPtr& message)
{
    KvDeferredActions after_unlock;
    std::shared_ptr<KvJobGroup> finished_group;
    bool finished_group_removed = false;
    {
        KvLockWithoutLogWait lock(m_mutex);
        const auto& payload = message->getPayload();
        KvJobControlObject control(payload.getControlObject());
        auto it = m_job_group_map.find(control.m_job_group_id);
        if (it != m_job_group_map.end())
        {
            auto group = it->second;
            bool all_finished = false;
            group->jobFinished(control, all_finished, after_unlock);
            if (all_finished)
            {
                deleteJobGroup(group);
                // Entered under the same lock that took the group off the map, so a waiting thread
                // finds it in one of the two places until its end is fully handled.
                m_ending_groups.push_back(group);
                finished_group = std::move(group);
                finished_group_removed = true;
            }
            KV_LOG(Info, ThreadPool, "KvThreadPool::handleMessage(KvTPMessageJobFinished):" << payload.describe());
        }
        else
            KV_LOG(Info, ThreadPool,
                   "KvThreadPool::handleMessage(KvTPMessageJobFinished): Job group not found: " << payload.describe());
        logStatus();
    }
    // Messages and callbacks first, while the jobs still exist; then the
    // group is destroyed, without the pool lock: its destructor may wait for
    // a worker that is still returning from the job.
    runDeferred(after_unlock);
    // Keeps the group's identity beyond the reset, so that its entry in the ending list can still
    // be found.
    const std::weak_ptr<KvJobGroup> ended = finished_group;
    finished_group.reset();
    // The cancel waits end once the group's end has been handled in full: a
    // caller that waited for the jobs finds their callbacks done.
    if (finished_group_removed)
    {
        {
            KvLockWithoutLogWait lock(m_mutex);
            m_ending_groups.erase(std::find_if(m_ending_groups.begin(), m_ending_groups.end(),
                                               [&ended](const auto& ending) { return sameGroup(ending, ended); }));
        }
        // Notified after the lock is released, because the woken threads take it to check the
        // lists.
        m_groups_removed.notifyAll();
    }
}

// A group that has already ended is passed over. Otherwise its running jobs are asked to stop, and
// it leaves the map when their end reports are handled.
void KvThreadPool::handleMessage(const KvTPMessageCancelAllJobsInGroup::SharedPtr& message)
{
    KvLockWithoutLogWait lock(m_mutex);
    if (auto it = m_job_group_map.find(message->getPayload().getJobGroupId()); it != m_job_group_map.end())
        it->second->requestStopAllJobs();
}

void KvThreadPool::handleMessage(const KvTPMessageCancelAllJobs::SharedPtr&)
{
    KvLockWithoutLogWait lock(m_mutex);
    stopAllJobGroups();
}

// Progress is set to the maximum first, so the copy of the control object that goes into the
// message already shows it. The group itself is updated later, by the handler of that message.
void KvThreadPool::onJobFinished(KvJobControlObject& control)
{
    control.setProgressValue(control.m_progress_max_value.load());
    postJobFinished(control);
}

// Call with the pool lock held. True means that the group now holds the job; false means that the
// job has been deleted and its callback, if it has one, waits in after_unlock.
bool KvThreadPool::addJob(KvJob* job, KvDeferredActions& after_unlock)
{
    const auto group_id = job->getJobGroupId();
    if (contains(m_delete_added_job_groups, group_id))
    {
        KvThreadPoolLogging::logJob("addJob", job->getControlObject(),
                                    "New Job not created and added because m_delete_added_jobs_while_locked is set.");
        refuseJob(job, after_unlock);
        return false;
    }

    auto it = m_job_group_map.find(group_id);
    auto group = it != m_job_group_map.end() ? it->second : createJobGroup(group_id);
    if (!group->addJob(job, after_unlock))
    {
        refuseJob(job, after_unlock);
        return false;
    }
    KvThreadPoolLogging::logJob("addJob", job->getControlObject(), "New Job created and added. Not started yet.");
    logStatus();
    return true;
}

// Deletes the job and reports it as finished and cancelled. The report is a copy made beforehand,
// with no job pointer, as the callback runs after the job is gone.
void KvThreadPool::refuseJob(KvJob* job, KvDeferredActions& after_unlock)
{
    auto report = std::make_shared<KvJobControlObject>(job->getControlObject());
    report->m_job = nullptr;
    report->m_finished = true;
    report->m_cancelled = true;
    KV_LOG(Warning, ThreadPool, "Job refused and deleted: " << report->getDescription() << " \""
                                                           << job->getJobName().toStdString() << "\"");
    delete job;
    if (report->m_job_finished_callback)
        after_unlock.emplace_back([report] { report->m_job_finished_callback(*report); });
}

// The delete list counts too: a job added before the group was put on it may still be asked to
// start.
bool KvThreadPool::isStartHeldBack(KvJobGroupId group_id) const
{
    return contains(m_inhibit_start_list, group_id) || contains(m_delete_added_job_groups, group_id);
}

// Call with the pool lock held. The hold-back is checked before the cancel, so a job of a
// cancelled group can be deferred as well; the cancel is then noticed when the job is offered
// again.
void KvThreadPool::startJob(const KvJobId& job_id)
{
    auto* job = findJob(job_id);
    if (job == nullptr)
    {
        KV_LOG(Warning, ThreadPool,
               "Job start requested but not found in internal list. JobId:" << job_id.toStdString());
        return;
    }

    const auto group_id = job->getJobGroupId();
    // at() finds the group, since findJob has just found the job in the map and addJob files jobs
    // under their own group id.
    auto group = m_job_group_map.at(group_id);
    if (isStartHeldBack(group_id))
    {
        m_deferred_jobs.push_back(job);
        KvThreadPoolLogging::logJob("startJob", job->getControlObject(), "Job deferred");
    }
    else if (group->isCancelled())
        KvThreadPoolLogging::logJob(
            "startJob", job->getControlObject(),
            "Job start requested but a cancel of all group jobs was invoked before. Job will not be started");
    else
    {
        // With false the framework's pool does not delete the job after the run; the job is needed
        // until its end report has been handled.
        m_thread_pool.addJob(job, false);
        KvThreadPoolLogging::logJob("startJob", job->getControlObject(), "Job started");
    }
    logStatus();
}

void KvThreadPool::startDeferredJobs(const JobGroupIdVector& groups)
{
    // A copy is walked because startJob may append to m_deferred_jobs, which would invalidate the
    // iterators of a loop over the list itself.
    const auto snapshot = m_deferred_jobs;
    std::vector<KvJob*> offered;
    for (auto* job : snapshot)
    {
        if (!contains(groups, job->getJobGroupId()))
            continue;
        KvThreadPoolLogging::logJob("startDeferredJobs", job->getControlObject(), "Start previously deferred job.");
        startJob(job->getControlObject().m_job_id);
        offered.push_back(job);
    }
    // Removes one entry for each offered job. If job J is still held back, startJob has turned the
    // list J into J, J, and one J stays for the next release; if J was started, the list ends up
    // empty.
    for (auto* job : offered)
        if (auto it = std::find(m_deferred_jobs.begin(), m_deferred_jobs.end(), job); it != m_deferred_jobs.end())
            m_deferred_jobs.erase(it);
}

// Takes the group's jobs off the deferred list, which would otherwise keep pointers to destroyed
// jobs. A job can be listed more than once if its start was requested repeatedly, hence the inner
// loop. The group lives on through the caller's reference.
void KvThreadPool::deleteJobGroup(std::shared_ptr<KvJobGroup>& group)
{
    for (auto* job : group->getJobs())
    {
        bool removed = false;
        for (auto it = std::find(m_deferred_jobs.begin(), m_deferred_jobs.end(), job); it != m_deferred_jobs.end();
             it = std::find(m_deferred_jobs.begin(), m_deferred_jobs.end(), job))
        {
            m_deferred_jobs.erase(it);
            removed = true;
        }
        if (removed)
            KvThreadPoolLogging::logJob("deleteJobGroup", job->getControlObject(),
                                        "Removed job to be deleted from deferred list.");
    }
    m_job_group_map.erase(group->getJobGroupId());
}

std::shared_ptr<KvJobGroup> KvThreadPool::createJobGroup(KvJobGroupId group_id)
{
    auto group = std::make_shared<KvJobGroup>(group_id, m_thread_pool);
    m_job_group_map.emplace(group_id, group);
    attachProgressConsumers(group);
    return group;
}

// Every registered consumer is passed on together with the group id it was registered for,
// whatever the id of the new group. The pool lock is already held here, so code that holds the
// consumers' mutex must not ask for the pool lock.
void KvThreadPool::attachProgressConsumers(const std::shared_ptr<KvJobGroup>& group)
{
    std::lock_guard lock(m_progress_consumers_mutex);
    for (const auto& [group_id, consumer] : m_progress_consumers)
        group->addProgressConsumer(consumer, group_id);
}

// Call with the pool lock held. This only requests the stop; the groups remain in the map until
// their end reports are handled.
void KvThreadPool::stopAllJobGroups()
{
    for (auto& [id, group] : m_job_group_map)
        group->requestStopAllJobs();
}

// Asks the groups one after another, as an id does not tell its group. The pointer is valid while
// the caller holds the pool lock; an unknown id gives null.
KvJob* KvThreadPool::findJob(const KvJobId& job_id) const
{
    for (const auto& [id, group] : m_job_group_map)
        if (auto* job = group->findJob(job_id))
            return job;
    return nullptr;
}
} // namespace KV::ThreadPool
