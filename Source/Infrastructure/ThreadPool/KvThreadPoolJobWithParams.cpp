/*
 * Runs a stored functor on the job's control object together with a shared parameter block; runJob
 * leaves the surrounding work to runJobWith and only supplies the call.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolJobWithParams.h"

namespace KV::ThreadPool
{
KvJobWithParams::KvJobWithParams(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id,
                                 JobFunctorWithParams job_functor, std::shared_ptr<KvJobFunctorParams> params,
                                 JobFunctor run_finished_callback)
    : KvJob(name, job_id, job_group_id, std::move(run_finished_callback)),
      m_job_functor_with_params(std::move(job_functor)),
      m_params(std::move(params))
{
}

juce::ThreadPoolJob::JobStatus KvJobWithParams::runJob()
{
    return runJobWith(
        "virtual juce::ThreadPoolJob::JobStatus KV::ThreadPool::KvJobWithParams::runJob()", __LINE__,
        [this] {
            // The copy is moved into the call while m_params keeps its own reference, so the block
            // survives a functor that drops or resets its argument.
            auto params = m_params;
            m_job_functor_with_params(getControlObject(), std::move(params));
        },
        false);
}
} // namespace KV::ThreadPool
