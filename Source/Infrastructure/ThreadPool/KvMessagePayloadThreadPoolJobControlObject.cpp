#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"

#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"

namespace KV::ThreadPool
{
KvMessagePayloadThreadPoolJobControlObject::KvMessagePayloadThreadPoolJobControlObject(
    const KvJobControlObject& control_object)
    : KV::Messaging::KvMessagePayloadParameterTemplate<KvJobControlObject, juce::String>(
          control_object,
          control_object.getJob() != nullptr ? control_object.getJob()->getJobName() : juce::String()),
      m_description(KvThreadPoolLogging::getJobDescription(control_object))
{
}
} // namespace KV::ThreadPool
