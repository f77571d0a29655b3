/*
 * Carries a job whose functor needs no parameter block from the sender to the pool, which builds a
 * KvJob from it.
 */
#pragma once

#include "Infrastructure/ThreadPool/KvMessagePayloadAddThreadPoolJobBase.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"

namespace KV::ThreadPool
{
class KvMessagePayloadAddThreadPoolJobNoParams : public KvMessagePayloadAddThreadPoolJobBase
{
public:
    KvMessagePayloadAddThreadPoolJobNoParams(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id,
                                             KvJob::JobFunctor job_functor,
                                             KvJobControlObject::Callback job_finished_callback = {})
        : KvMessagePayloadAddThreadPoolJobBase(name, job_id, job_group_id, std::move(job_finished_callback)),
          m_job_functor(std::move(job_functor))
    {
    }

    // Handed out as a const reference: the message is shared, so a handler must leave the functor
    // in place for other holders.
    const KvJob::JobFunctor& getJobFunctor() const { return m_job_functor; }

private:
    KvJob::JobFunctor m_job_functor;
};
} // namespace KV::ThreadPool
