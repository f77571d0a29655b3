/*
 * Builds the report on a finished job and can cut its ties to that job.
 */
#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"

#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"

namespace KV::ThreadPool
{
// Name and description are taken now, while the job can still be asked; without a job the name is
// empty.
KvMessagePayloadThreadPoolJobControlObject::KvMessagePayloadThreadPoolJobControlObject(
    const KvJobControlObject& control_object)
    : KV::Messaging::KvMessagePayloadParameterTemplate<KvJobControlObject, juce::String>(
          control_object,
          control_object.getJob() != nullptr ? control_object.getJob()->getJobName() : juce::String()),
      m_description(KvThreadPoolLogging::getJobDescription(control_object))
{
}

// Clears this payload's own copy, so the job's control object keeps its callbacks.
void KvMessagePayloadThreadPoolJobControlObject::detachFromJob()
{
    auto& control = get<0>();
    control.m_job = nullptr;
    control.m_progress_callback = nullptr;
    control.m_job_finished_callback = nullptr;
}
} // namespace KV::ThreadPool
