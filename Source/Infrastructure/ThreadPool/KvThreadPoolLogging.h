#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"
#include "Utilities/StringConcat.h"

#include <JuceHeader.h>

#include <string>

namespace KV::ThreadPool
{
class KvJobControlObject;

// How the pool, its messages, jobs and groups name a job in log lines and
// message texts, and the two kinds of pool log lines.
class KvThreadPoolLogging
{
public:
    // "[" abbreviated id "|" state "|" extra "|" quoted name "]"
    static std::string getJobDescription(const juce::String& name, KvJobId job_id, KvJobGroupId group_id,
                                         const char* state_text, const std::string& extra_text);
    // The same without a job state: for jobs that have no control object yet.
    static std::string getJobDescription(const juce::String& name, KvJobId job_id, KvJobGroupId group_id);
    static std::string getJobDescription(const KvJobControlObject& control);

    static const char* getStateAsString(JobState state);
    // "SFC:" + started, finished, cancelled as 0/1 digits.
    static std::string getJobFlagsText(const KvJobControlObject& control);
    static std::string getAbbreviatedJobId(KvJobId job_id);

    static void logJob(const char* context, const KvJobControlObject& control, const char* text);
    static void logJob(const char* context, const KvJobControlObject& control, Orlisk::Lib::Util::StringConcat& text);
    static void logJobGroup(const char* context, KvJobGroupId group_id, const char* text);
    static void logJobGroup(const char* context, KvJobGroupId group_id, Orlisk::Lib::Util::StringConcat& text);
};
} // namespace KV::ThreadPool
