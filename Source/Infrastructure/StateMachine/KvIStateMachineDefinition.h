#pragma once

namespace KV::StateMachine
{
class KvStateMachine;

// Gives the state machine its states, its transitions and the events that
// end each processing state.
class KvIStateMachineDefinition
{
public:
    virtual ~KvIStateMachineDefinition() = default;
    virtual void registerStates(KvStateMachine* machine) = 0;
    virtual void defineTransitions(KvStateMachine* machine) = 0;
};
} // namespace KV::StateMachine
