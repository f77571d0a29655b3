/*
 * Derives a job's state from its finished flag and the job itself, and holds reported progress to
 * the configured maximum before the callback sees it.
 */
#include "Infrastructure/ThreadPool/KvJobControlObject.h"

#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"
#include "Logging/KvLog.h"

namespace KV::ThreadPool
{
KvJobControlObject::KvJobControlObject(KvJob* job, KvJobId job_id, KvJobGroupId job_group_id)
    : m_job(job), m_job_id(job_id), m_job_group_id(job_group_id)
{
}

// Written out because atomics cannot be copied; a new field must be added here too. Each value is
// loaded separately, so a copy taken during a run may mix moments. The job pointer is shared, not
// cloned.
KvJobControlObject::KvJobControlObject(const KvJobControlObject& other)
    : m_job(other.m_job),
      m_progress_callback(other.m_progress_callback),
      m_job_finished_callback(other.m_job_finished_callback),
      m_job_id(other.m_job_id),
      m_job_group_id(other.m_job_group_id),
      m_progress_max_value(other.m_progress_max_value.load()),
      m_progress_value(other.m_progress_value.load()),
      m_progress_weight(other.m_progress_weight.load()),
      m_finished(other.m_finished.load()),
      m_cancelled(other.m_cancelled.load())
{
}

JobState KvJobControlObject::getJobState() const
{
    // Tested first, so a finished record never touches the job pointer. An unfinished record with
    // a null job counts as pending.
    if (m_finished.load())
        return JobState::Finished;
    if (m_job != nullptr && m_job->isRunning())
        return JobState::Running;
    return JobState::Pending;
}

void KvJobControlObject::setProgressValue(int value)
{
    m_progress_value = value;
    // With a maximum of 100, a report of 120 is replaced by 100 and logged as a warning; the
    // callback then reads 100.
    if (m_progress_max_value.load() < value)
    {
        m_progress_value = m_progress_max_value.load();
        Orlisk::Lib::Util::StringConcat text;
        text << "Job reported higher value than configured max values. " << getDescription();
        KvLogger::log(Orlisk::Lib::Logging::LogLevel::Warning, LogModule::ThreadPool, text);
    }
    if (m_progress_callback)
        m_progress_callback(*this);
}

void KvJobControlObject::addProgressValue(int delta)
{
    // The sum takes the same path: 95 plus 10 gives 105 and ends as 100.
    setProgressValue(m_progress_value.load() + delta);
}

std::string KvJobControlObject::getDescription() const
{
    return KvThreadPoolLogging::getJobDescription(*this);
}
} // namespace KV::ThreadPool
