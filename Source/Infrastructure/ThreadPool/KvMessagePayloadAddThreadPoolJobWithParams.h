/*
 * Carries a job together with its parameter block; the pool builds a KvJobWithParams from the
 * functor and the block.
 */
#pragma once

#include "Infrastructure/ThreadPool/KvMessagePayloadAddThreadPoolJobBase.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJobWithParams.h"

namespace KV::ThreadPool
{
class KvMessagePayloadAddThreadPoolJobWithParams : public KvMessagePayloadAddThreadPoolJobBase
{
public:
    KvMessagePayloadAddThreadPoolJobWithParams(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id,
                                               KvJobWithParams::JobFunctorWithParams job_functor,
                                               std::shared_ptr<KvJobFunctorParams> params,
                                               KvJobControlObject::Callback job_finished_callback = {})
        : KvMessagePayloadAddThreadPoolJobBase(name, job_id, job_group_id, std::move(job_finished_callback)),
          m_job_functor(std::move(job_functor)),
          m_params(std::move(params))
    {
    }

    const KvJobWithParams::JobFunctorWithParams& getJobFunctor() const { return m_job_functor; }
    const std::shared_ptr<KvJobFunctorParams>& getParams() const { return m_params; }

private:
    KvJobWithParams::JobFunctorWithParams m_job_functor;
    // Shared, not cloned: sender and job see the same block. A sender that changes it after
    // sending changes what the job reads, so each job that needs its own values needs its own
    // block.
    std::shared_ptr<KvJobFunctorParams> m_params;
};
} // namespace KV::ThreadPool
