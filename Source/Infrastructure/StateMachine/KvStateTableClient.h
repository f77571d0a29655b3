#pragma once

#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "StateMachine/StateTable.h"

#include <string>

namespace KV::StateMachine
{
// The application's side of the state table: names, the invalid state, the
// event that stands for no event, and the report and log hooks. The hooks
// reach the state machine through the interface registry.
class KvStateTableClient
{
public:
    using StateId = StateMachineClient::StateId;
    using EventId = StateMachineClient::EventId;
    using ProcessingRecord = Orlisk::Lib::StateMachine::StateProcessingRecord<StateId, EventId>;

    static StateId getInvalidStateId() { return StateId::Invalid; }
    static std::string getStateName(StateId state);
    static std::string getEventName(EventId event);
    // An event of id SetInitalState, for the entry into the initial state.
    static StateMachineClient::EventPtr makeNoEvent();

    static void reportProcessingRecord(const ProcessingRecord& record);
    static void reportStateNotRegistered(StateId state);
    static void reportStateChanged(StateId old_state, StateId new_state);
    static void reportActionInvocation(const StateMachineClient::EventPtr& event);
    static void reportTransitionFinished(const StateMachineClient::EventPtr& event);
};
} // namespace KV::StateMachine
