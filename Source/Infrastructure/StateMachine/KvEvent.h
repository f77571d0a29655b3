#pragma once

#include "Infrastructure/StateMachine/KvEventValues.h"
#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"
#include "StateMachine/StateEventObject.h"

#include <memory>
#include <string>

namespace KV::StateMachine
{
// An event of the application state machine. Used as it stands for every
// event without parameters; the events with parameters derive from it.
template <StateMachineClient::EventId Id>
class KvEvent : public Orlisk::Lib::StateMachine::StateEventObject<Id>, public KvEventValues
{
public:
    using SharedPtr = std::shared_ptr<KvEvent>;
    static constexpr StateMachineClient::EventId kEventId = Id;

    std::string getValuesAsString() const override { return {}; }
};
} // namespace KV::StateMachine
