#pragma once

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"

#include <JuceHeader.h>

namespace KV::ThreadPool
{
// A finished job's control object (a copy), its name and its description at
// the moment the payload was made. Travels in the pool's JobFinished message
// and in the application message ThreadPoolJobFinished.
class KvMessagePayloadThreadPoolJobControlObject
    : public KV::Messaging::KvMessagePayloadParameterTemplate<KvJobControlObject, juce::String>
{
public:
    explicit KvMessagePayloadThreadPoolJobControlObject(const KvJobControlObject& control_object);

    const KvJobControlObject& getControlObject() const { return get<0>(); }
    const juce::String& getJobName() const { return get<1>(); }

    std::string describe() const override { return m_description; }

    // For a copy that outlives the job: no pointer to the job and no
    // callbacks into its group; name and description are kept.
    void detachFromJob();

private:
    std::string m_description;
};
} // namespace KV::ThreadPool
