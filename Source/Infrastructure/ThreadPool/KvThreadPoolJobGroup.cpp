#include "Infrastructure/ThreadPool/KvThreadPoolJobGroup.h"
#include "Infrastructure/ThreadPool/KvSaturatingInt.h"
#include "Infrastructure/ThreadPool/KvLockWithoutLogWait.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadAllThreadPoolGroupJobsFinished.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace KV::ThreadPool
{
namespace
{
using KvMessageThreadPoolJobFinished =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ThreadPoolJobFinished, KvMessagePayloadThreadPoolJobControlObject>;
using KvMessageAllThreadPoolGroupJobsFinished =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AllThreadPoolGroupJobsFinished,
                             KvMessagePayloadAllThreadPoolGroupJobsFinished>;

} // namespace

KvJobGroup::KvJobGroup(KvJobGroupId job_group_id, juce::ThreadPool& thread_pool, int remove_job_timeout_ms)
    : m_thread_pool(thread_pool), m_job_group_id(job_group_id), m_remove_job_timeout_ms(remove_job_timeout_ms)
{
    KvThreadPoolLogging::logJobGroup("KvJobGroup", m_job_group_id, "Job group created.");
}

KvJobGroup::~KvJobGroup()
{
    for (auto* job : m_jobs)
    {
        KvThreadPoolLogging::logJob("~KvJobGroup", job->getControlObject(), "Deleting job ...");
        if (!m_thread_pool.removeJob(job, true, m_remove_job_timeout_ms))
        {
            KV::Util::KvAssertionControl::logAssertion(
                KvSourceLocationInfo(__FILE__, __LINE__, "KV::ThreadPool::KvJobGroup::~KvJobGroup()"),
                "m_thread_pool.removeJob(job, interruptRunningJobs, timeOutMilliseconds)");
            if (!m_thread_pool.removeJob(job, true, m_remove_job_timeout_ms))
            {
                // Deleting it would pull the job from under its worker; keep it.
                KV_LOG(Error, ThreadPool,
                       "Job still running after removal time-out, not deleted: " << job->getControlObject().getDescription());
                continue;
            }
        }
        // Normally every end was handled before the group goes; at teardown,
        // with the pool message thread gone, whoever waits is told here.
        if (job->markEndReported())
            callFinishedCallbackAtTeardown(job->getControlObject());
        delete job;
    }
    KvThreadPoolLogging::logJobGroup("~KvJobGroup", m_job_group_id, "Job group removed.");
}

bool KvJobGroup::addJob(KvJob* job, KvDeferredActions& after_unlock)
{
    KvLockWithoutLogWait lock(m_mutex);
    if (m_cancelled.load())
    {
        KvThreadPoolLogging::logJob("addJob", job->getControlObject(),
                                    "Job requested to add but group is cancelled. Job NOT added.");
        return false;
    }
    job->getControlObject().m_progress_callback = [weak_group = weak_from_this()](KvJobControlObject& control)
    {
        if (const auto group = weak_group.lock())
            group->onJobProgress(control);
    };
    m_jobs.push_back(job);
    if (m_jobs.size() == 1)
    {
        for (const auto& consumer : m_progress_consumers)
            m_delivery->queue([consumer, id = m_job_group_id] { consumer->start(id); });
        after_unlock.emplace_back([delivery = m_delivery] { delivery->deliver(); });
    }
    return true;
}

double KvJobGroup::computeGroupPercentage(const std::vector<ProgressInput>& jobs)
{
    if (jobs.empty())
        return 0;

    const auto n = static_cast<double>(jobs.size());
    const auto default_weight = static_cast<std::int64_t>(100.0 / n);
    std::int64_t total_weight = 0;
    for (const auto& job : jobs)
        total_weight += job.weight != 0 ? job.weight : default_weight;

    if (total_weight == 0)
    {
        const bool all_finished = std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job.finished; });
        return all_finished ? 100 : 0;
    }

    std::int64_t sum = 0;
    for (const auto& job : jobs)
    {
        const auto weight = static_cast<float>(job.weight != 0 ? job.weight : default_weight);
        float percent = 0.0f;
        if (job.max_value != 0)
            percent = static_cast<float>(job.value) / static_cast<float>(job.max_value) * 100.0f;
        else if (job.finished)
            percent = 100.0f;
        sum += saturatingInt(static_cast<double>(weight * (percent / static_cast<float>(total_weight))));
    }
    return static_cast<double>(sum);
}

juce::String KvJobGroup::selectProgressText(const std::vector<juce::String>& running_names, double progress)
{
    if (running_names.empty())
        return {};
    const auto k = running_names.size();
    const double product = static_cast<double>(k - 1) * (progress / 100.0);
    std::size_t index = k - 1;
    if (product >= 0 && product < static_cast<double>(k))
        index = static_cast<std::size_t>(product);
    return running_names[std::min(index, k - 1)];
}

bool KvJobGroup::setJobProgressValue(const KvJobId& job_id, int value)
{
    KvJob* job = nullptr;
    {
        KvLockWithoutLogWait lock(m_mutex);
        job = findJob(job_id);
    }
    // The job lives as long as the group: jobs are deleted by its destructor only.
    if (job == nullptr)
        return false;
    job->getControlObject().setProgressValue(value);
    return true;
}

void KvJobGroup::onJobProgress(KvJobControlObject& control)
{
    {
        KvLockWithoutLogWait lock(m_mutex);
        if (m_progress_consumers.empty())
            return;

        const double remembered = m_last_logged_progress;
        std::vector<ProgressInput> inputs;
        std::vector<juce::String> running_names;
        inputs.reserve(m_jobs.size());
        for (auto* job : m_jobs)
        {
            const auto& c = job->getControlObject();
            const auto state = c.getJobState();
            inputs.push_back({c.m_progress_value.load(), c.m_progress_max_value.load(), c.m_progress_weight.load(),
                              state == JobState::Finished || job->hasFinished()});
            if (state == JobState::Running && job->getJobName().isNotEmpty())
                running_names.push_back(job->getJobName());
        }
        m_progress = computeGroupPercentage(inputs);
        const auto whole = static_cast<std::int64_t>(m_progress);
        const auto stepped = static_cast<double>(whole - whole % m_progress_log_step);
        if (m_last_logged_progress != stepped)
            m_last_logged_progress = stepped;

        // Queued in the order the values were computed; told outside the lock.
        const double progress = m_progress;
        const juce::String text = selectProgressText(running_names, m_progress);
        for (const auto& consumer : m_progress_consumers)
            m_delivery->queue([consumer, progress, text] { consumer->progressUpdate(progress, text); });

        if (m_last_logged_progress != remembered)
        {
            const auto max_value = control.m_progress_max_value.load();
            const auto width = std::to_string(max_value).size() + 1;
            KV_LOG(Trace, ThreadPool,
                   "Job " << control.getDescription() << " Progress (Thread/Group):"
                          << fmt::format("{:>{}}", control.m_progress_value.load(), width) << " /"
                          << fmt::format("{:>3}", whole) << "% (Num threads:" << static_cast<int>(m_jobs.size()) << ")");
        }
    }
    m_delivery->deliver();
}

void KvJobGroup::jobFinished(KvJobControlObject& report, bool& all_finished, KvDeferredActions& after_unlock)
{
    KvLockWithoutLogWait lock(m_mutex);
    // A job stopped before it started is marked finished before its report
    // comes; its finished callback is due all the same. Only a report for a
    // job whose end was handled already (or an unknown job) calls nothing.
    bool already_finished = true;
    if (auto* job = findJob(report.m_job_id))
    {
        job->getControlObject().m_finished = true;
        already_finished = !job->markEndReported();
    }

    // The job is deleted with its group right after; the message must not lead to it.
    KvMessagePayloadThreadPoolJobControlObject payload(report);
    payload.detachFromJob();
    after_unlock.emplace_back([payload] {
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageThreadPoolJobFinished(payload));
    });

    // The group ends with the last handled report, not with the last job
    // marked finished: a stop marks all its waiting jobs at once, and their
    // reports must still find the group. Its end is announced after the
    // job's finished callback has run: whoever waits for the end may free
    // what the callback uses.
    all_finished = false;
    KvDeferredActions group_end;
    if (areAllEndsReported())
    {
        all_finished = true;
        handleAllJobsFinished(group_end);
    }

    if (already_finished)
        KvThreadPoolLogging::logJob("jobFinished", report, "Job already finished. Nothing to do.");
    else
    {
        if (report.m_job_finished_callback)
        {
            // The report of a run is copied before the end is handled; the
            // callback sees the job finished either way.
            auto copy = std::make_shared<KvJobControlObject>(report);
            copy->m_finished = true;
            after_unlock.emplace_back([copy] { copy->m_job_finished_callback(*copy); });
        }
        KvThreadPoolLogging::logJob("jobFinished", report, "Job finished");
    }
    for (auto& action : group_end)
        after_unlock.push_back(std::move(action));
}

void KvJobGroup::handleAllJobsFinished(KvDeferredActions& after_unlock)
{
    KvThreadPoolLogging::logJobGroup("handleAllJobsFinished", m_job_group_id, "All threads finished.");
    const auto status = getStatusText();
    KvThreadPoolLogging::logJobGroup("handleAllJobsFinished", m_job_group_id, status.c_str());

    for (const auto& consumer : m_progress_consumers)
        m_delivery->queue([consumer] { consumer->stop(); });
    after_unlock.emplace_back([delivery = m_delivery] { delivery->deliver(); });

    std::vector<KV::Util::KvUuid> job_ids;
    job_ids.reserve(m_jobs.size());
    for (auto* job : m_jobs)
        job_ids.push_back(job->getControlObject().m_job_id);
    KvMessagePayloadAllThreadPoolGroupJobsFinished payload(m_job_group_id, m_cancelled.load(), std::move(job_ids));
    after_unlock.emplace_back([payload] {
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageAllThreadPoolGroupJobsFinished(payload));
    });
}

void KvJobGroup::requestStopAllJobs()
{
    KvThreadPoolLogging::logJobGroup("requestStopAllJobs", m_job_group_id, "Stop of all threads of group requested.");
    KvLockWithoutLogWait lock(m_mutex);
    for (auto* job : m_jobs)
    {
        auto& control = job->getControlObject();
        // Marked before the signal: a job that stops on it reports a copy
        // that must already say it was cancelled. Every job is told to stop,
        // also one still waiting for a worker.
        control.m_cancelled = true;
        job->signalJobShouldExit();
        if (control.m_finished.load())
            continue;

        // A job that has not begun is reported finished only when it really
        // was taken out of the queue; otherwise it runs (or ran) and reports
        // its own end, so no end report comes before the job has stopped.
        if (!job->hasStarted() && m_thread_pool.removeJob(job, false, 0) && !job->hasStarted())
        {
            control.m_finished = true;
            postJobFinished(control);
        }
    }
    m_cancelled = true;
}

void KvJobGroup::addProgressConsumer(std::shared_ptr<KvIProgressConsumer> consumer, KvJobGroupId job_group_id)
{
    KvLockWithoutLogWait lock(m_mutex);
    if (job_group_id == m_job_group_id)
        m_progress_consumers.push_back(std::move(consumer));
}

void KvJobGroup::removeProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId job_group_id)
{
    KvLockWithoutLogWait lock(m_mutex);
    if (job_group_id != m_job_group_id)
        return;
    if (auto it = std::find(m_progress_consumers.begin(), m_progress_consumers.end(), consumer);
        it != m_progress_consumers.end())
        m_progress_consumers.erase(it);
}

KvJob* KvJobGroup::findJob(const KvJobId& job_id) const
{
    for (auto* job : m_jobs)
        if (job->getControlObject().m_job_id == job_id)
            return job;
    return nullptr;
}

std::vector<KvJob*> KvJobGroup::getJobs() const
{
    return m_jobs;
}

bool KvJobGroup::areAllJobsFinished() const
{
    return std::all_of(m_jobs.begin(), m_jobs.end(),
                       [](const KvJob* job) { return job->getControlObject().getJobState() == JobState::Finished; });
}

bool KvJobGroup::areAllEndsReported() const
{
    return std::all_of(m_jobs.begin(), m_jobs.end(), [](const KvJob* job) { return job->isEndReported(); });
}

void KvJobGroup::callFinishedCallbackAtTeardown(const KvJobControlObject& control)
{
    if (!control.m_job_finished_callback)
        return;
    KvJobControlObject report(control);
    report.m_job = nullptr;
    report.m_progress_callback = nullptr;
    report.m_finished = true;
    report.m_cancelled = true;
    KvThreadPoolLogging::logJob("~KvJobGroup", report, "Job end not reported; finished callback called.");
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KvSourceLocationInfo(__FILE__, __LINE__, "KV::ThreadPool::KvJobGroup::~KvJobGroup()"),
        [&report] { report.m_job_finished_callback(report); }, KV::ErrorHandling::defaultCatchFunction,
        KV::ErrorHandling::defaultFinallyData);
}

KvJobGroup::JobStateCounts KvJobGroup::getJobStateCounts() const
{
    JobStateCounts counts;
    for (const auto* job : m_jobs)
    {
        const auto& control = job->getControlObject();
        const auto state = control.getJobState();
        if (state == JobState::Finished)
            ++counts.finished;
        else if (state == JobState::Running)
            ++counts.running;
        else if (control.m_cancelled.load())
            ++counts.cancelled;
        else
            ++counts.pending;
    }
    return counts;
}

std::string KvJobGroup::getStatusText() const
{
    const auto counts = getJobStateCounts();
    Orlisk::Lib::Util::StringConcat text;
    text << "Group: " << getJobGroupIdName(m_job_group_id) << ": Pending/Running/Finished = " << counts.pending << "/"
         << counts.running << "/" << counts.finished;
    return text.toString();
}

double KvJobGroup::getProgress() const
{
    KvLockWithoutLogWait lock(m_mutex);
    return m_progress;
}
} // namespace KV::ThreadPool
