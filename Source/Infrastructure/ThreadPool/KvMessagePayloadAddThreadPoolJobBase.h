/*
 * Holds what the add-job messages with and without parameters share; a derived payload adds its
 * functor, and the pool's handlers read the getters to build the job.
 */
#pragma once

#include "Infrastructure/Messaging/KvMessagePayloadBase.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"

#include <JuceHeader.h>

namespace KV::ThreadPool
{
// What both add-job messages carry: name, the sender's fresh job id, the
// group and an optional job-finished callback.
class KvMessagePayloadAddThreadPoolJobBase : public KV::Messaging::KvMessagePayloadBase
{
public:
    KvMessagePayloadAddThreadPoolJobBase(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id,
                                         KvJobControlObject::Callback job_finished_callback = {})
        : m_name(name),
          m_job_id(job_id),
          m_job_group_id(job_group_id),
          m_job_finished_callback(std::move(job_finished_callback))
    {
    }

    const juce::String& getName() const { return m_name; }
    const KvJobId& getJobId() const { return m_job_id; }
    KvJobGroupId getJobGroupId() const { return m_job_group_id; }
    const KvJobControlObject::Callback& getJobFinishedCallback() const { return m_job_finished_callback; }

    std::string describe() const override
    {
        return KvThreadPoolLogging::getJobDescription(m_name, m_job_id, m_job_group_id);
    }

private:
    juce::String m_name;
    // Chosen by the sender, which can therefore name the job in a later start message without
    // waiting for an answer.
    KvJobId m_job_id;
    KvJobGroupId m_job_group_id;
    // May be empty. The pool assigns it to the new job's control object before the job is added,
    // so a refused job can report through it too.
    KvJobControlObject::Callback m_job_finished_callback;
};
} // namespace KV::ThreadPool
