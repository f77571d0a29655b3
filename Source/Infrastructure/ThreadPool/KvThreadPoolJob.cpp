/*
 * Runs one pool job on a worker thread and reports its end. The worker enters through runJob,
 * which hands the stored functor to runJobWith; that helper marks the job started, names the
 * thread and calls the functor, and its exit step passes the control object to the run-finished
 * callback. The started and finished flags are atomics because the job group reads them from other
 * threads.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Logging/KvLog.h"
#include "Threading/ThreadName.h"

#include <thread>

namespace KV::ThreadPool
{
KvJob::KvJob(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id, JobFunctor job_functor,
             JobFunctor run_finished_callback)
    : juce::ThreadPoolJob(name),
      m_control_object(this, job_id, job_group_id),
      m_run_finished_callback(std::move(run_finished_callback)),
      m_job_group_id(job_group_id),
      m_job_functor(std::move(job_functor))
{
    KV_LOG(Debug, ThreadPool, "Thread pool job created. Name: " << name.toStdString());
}

// Leaves the functor empty. Calling an empty std::function throws std::bad_function_call, so a
// derived job must override runJob and pass its own call to runJobWith.
KvJob::KvJob(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id, JobFunctor run_finished_callback)
    : KvJob(name, job_id, job_group_id, JobFunctor(), std::move(run_finished_callback))
{
}

juce::ThreadPoolJob::JobStatus KvJob::runJob()
{
    // Text and line are taken here so that an error is located in runJob, not in the shared
    // helper.
    return runJobWith("virtual juce::ThreadPoolJob::JobStatus KV::ThreadPool::KvJob::runJob()", __LINE__,
                      [this] { m_job_functor(m_control_object); }, true);
}

juce::ThreadPoolJob::JobStatus KvJob::runJobWith(const char* function_text, int line,
                                                 const std::function<void()>& call_functor, bool log_finishing)
{
    const KvSourceLocationInfo location(__FILE__, line, function_text);

    const auto finally_action = [this, log_finishing] {
        // The end report must not be lost silently; a finally step may not throw.
        try
        {
            if (m_run_finished_callback)
                m_run_finished_callback(m_control_object);
        }
        catch (const std::exception& exception)
        {
            KV_LOG(Error, ThreadPool,
                   "Job end could not be reported: " << exception.what() << " " << m_control_object.getDescription());
        }
        catch (...)
        {
            KV_LOG(Error, ThreadPool, "Job end could not be reported. " << m_control_object.getDescription());
        }
        // The flag silences this log line only; the callback and the name reset happen either way.
        if (log_finishing)
            KV_LOG(Debug, ThreadPool,
                   "Thread pool job finishing. Name: " << getJobName().toStdString()
                                                       << ", ThreadId: " << std::this_thread::get_id());
        // Workers are reused, so an idle one would otherwise keep the last job's name.
        Orlisk::Lib::Threading::setThreadName("KvThreadPool thread: NoJob");
    };

    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        location,
        [this, &call_functor] {
            // Set before the functor runs: requestStopAllJobs checks it around removeJob and posts
            // an end itself only for a job that has not begun.
            m_started = true;
            KV_LOG(Debug, ThreadPool,
                   "Thread pool job started. Name: " << getJobName().toStdString()
                                                     << ", ThreadId: " << std::this_thread::get_id());
            KV::Threading::setCurrentThreadName(std::string("KvThreadPool thread: ") + getJobName().toStdString());
            call_functor();
        },
        KV::ErrorHandling::defaultCatchFunction,
        KV::ErrorHandling::FinallyInvocationData(finally_action, KV::ErrorHandling::FinallyInvocationData::OnExit));

    // A job that ends while it holds the logger's block slot must not stall
    // every other thread's logging; this holds for both job kinds.
    KV::Threading::releaseMultipleLogsOwnership();
    // Still false while the run-finished callback runs. Once true, group progress counts a job
    // with maximum 0 as 100 percent.
    m_finished = true;
    return jobHasFinished;
}
} // namespace KV::ThreadPool
