/*
 * Formats job descriptions and writes trace lines about jobs and job groups to the ThreadPool log
 * module. The control-object overload of getJobDescription collects name, state and flags and
 * passes them to the overload that builds the text; logJob puts the result in front of its
 * message. The StringConcat overloads render their text and forward it to the plain-text ones.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"

#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ThreadPool
{
using Orlisk::Lib::Util::StringConcat;

std::string KvThreadPoolLogging::getJobDescription(const juce::String& name, KvJobId job_id, KvJobGroupId,
                                                   const char* state_text, const std::string& extra_text)
{
    StringConcat text;
    // Example: abbreviated id 1a2b, a running job named Scan and the flags SFC:100 give
    // [1a2b|Running|SFC:100|"Scan"]. The group id is not part of the text.
    text << "[" << getAbbreviatedJobId(job_id) << "|" << state_text << "|" << extra_text << "|\""
         << name.toStdString() << "\"]";
    return text.toString();
}

std::string KvThreadPoolLogging::getJobDescription(const juce::String& name, KvJobId job_id, KvJobGroupId group_id)
{
    return getJobDescription(name, job_id, group_id, "NoJobStateAvailable", "n/a");
}

std::string KvThreadPoolLogging::getJobDescription(const KvJobControlObject& control)
{
    // A control object without a job is still described, with an empty name.
    const juce::String name = control.getJob() != nullptr ? control.getJob()->getJobName() : juce::String();
    return getJobDescription(name, control.m_job_id, control.m_job_group_id,
                             getStateAsString(control.getJobState()), getJobFlagsText(control));
}

const char* KvThreadPoolLogging::getStateAsString(JobState state)
{
    static const char* const texts[] = {"Pending", "Running", "Finished"};
    // The texts are indexed from 0 but the states count from 1: state 1 gives index 0, Pending,
    // and state 3 gives index 2, Finished. State 0 or 4 falls outside and reaches the failed check
    // below.
    const auto index = static_cast<int>(state) - 1;
    if (index >= 0 && index < 3)
        return texts[index];

    const KvSourceLocationInfo location(
        __FILE__, __LINE__,
        "static const char *KV::ThreadPool::KvThreadPoolLogging::getStateAsString(KV::ThreadPool::JobState)");
    KV::Util::KvAssertionControl::checkFailed(location, "!\"Unknown job state\"");
    return "UnknownJobState";
}

std::string KvThreadPoolLogging::getJobFlagsText(const KvJobControlObject& control)
{
    const auto* job = control.getJob();
    std::string text = "SFC:";
    // Started and finished are asked of the job and read 0 without one; cancelled comes from the
    // control object itself. A started, unfinished job that was cancelled gives SFC:101.
    text += (job != nullptr && job->hasStarted()) ? '1' : '0';
    text += (job != nullptr && job->hasFinished()) ? '1' : '0';
    text += control.m_cancelled.load() ? '1' : '0';
    return text;
}

std::string KvThreadPoolLogging::getAbbreviatedJobId(KvJobId job_id)
{
    return job_id.getAbbreviatedString(4);
}

void KvThreadPoolLogging::logJob(const char* context, const KvJobControlObject& control, const char* text)
{
    StringConcat line;
    line << "Job " << getJobDescription(control);
    // With a null or empty text the line ends after the description, and the function name is left
    // out too.
    if (text != nullptr && *text != '\0')
        line << " : " << text << ", Function " << context << "()";
    KvLogger::log(Orlisk::Lib::Logging::LogLevel::Trace, LogModule::ThreadPool, line);
}

void KvThreadPoolLogging::logJob(const char* context, const KvJobControlObject& control, StringConcat& text)
{
    const auto body = text.toString();
    logJob(context, control, body.c_str());
}

void KvThreadPoolLogging::logJobGroup(const char* context, KvJobGroupId group_id, const char* text)
{
    StringConcat line;
    // Unlike in logJob, the function name is written even without a text; null is replaced by an
    // empty string before streaming.
    line << "JobGroup [" << getJobGroupIdName(group_id) << "] : " << (text != nullptr ? text : "") << ", Function "
         << context << "()";
    KvLogger::log(Orlisk::Lib::Logging::LogLevel::Trace, LogModule::ThreadPool, line);
}

void KvThreadPoolLogging::logJobGroup(const char* context, KvJobGroupId group_id, StringConcat& text)
{
    const auto body = text.toString();
    logJobGroup(context, group_id, body.c_str());
}
} // namespace KV::ThreadPool
