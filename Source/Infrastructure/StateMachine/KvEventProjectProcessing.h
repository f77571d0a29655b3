#pragma once

#include "Infrastructure/StateMachine/KvEventParameterTemplate.h"
#include "Infrastructure/Threading/KvEvent_Promise.h"

#include <JuceHeader.h>

namespace KV::StateMachine
{
// Loads or saves a project file. The synchronisation object is signalled once
// the action has finished, so a sender holding the event can wait for it.
template <StateMachineClient::EventId Id>
class KvEventProjectProcessing : public KvEventParameterTemplate<Id, juce::File>
{
public:
    using SharedPtr = std::shared_ptr<KvEventProjectProcessing>;

    KvEventProjectProcessing(const juce::File& file, KV::Threading::SynchronizationId synchronization_id)
        : KvEventParameterTemplate<Id, juce::File>(file), m_synchronization(synchronization_id, false)
    {
    }

    const juce::File& getFile() const { return this->template getParameter<0>(); }
    KV::Threading::KvEvent_Promise<KV::Threading::SynchronizationId>& getSynchronization() { return m_synchronization; }

    std::string getValuesAsString() const override
    {
        return "File:" + getFile().getFullPathName().toStdString();
    }

private:
    KV::Threading::KvEvent_Promise<KV::Threading::SynchronizationId> m_synchronization;
};
} // namespace KV::StateMachine
