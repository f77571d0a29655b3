/*
 * Extends the base job by a parameter block: functor and block are stored at construction and
 * brought together when runJob executes.
 */
#pragma once

#include "Infrastructure/ThreadPool/KvJobFunctorParams.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"

#include <memory>

namespace KV::ThreadPool
{
// A job whose functor also takes a shared parameter block.
class KvJobWithParams : public KvJob
{
public:
    using JobFunctorWithParams = std::function<void(KvJobControlObject&, std::shared_ptr<KvJobFunctorParams>)>;

    KvJobWithParams(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id,
                    JobFunctorWithParams job_functor, std::shared_ptr<KvJobFunctorParams> params,
                    JobFunctor run_finished_callback);
    ~KvJobWithParams() override = default;

    JobStatus runJob() override;

private:
    JobFunctorWithParams m_job_functor_with_params;
    // Shared ownership: the creator may let go of the block once the job is built, since the job
    // holds it until its own end.
    std::shared_ptr<KvJobFunctorParams> m_params;
};
} // namespace KV::ThreadPool
