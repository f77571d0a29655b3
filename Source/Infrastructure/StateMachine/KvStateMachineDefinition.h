#pragma once

#include "Infrastructure/StateMachine/KvIStateMachineDefinition.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"

namespace KV::StateMachine
{
// The application's states and transitions: which event leads from which
// state to which, which project-handler action runs and when, and which
// events end each processing state.
class KvStateMachineDefinition : public KvIStateMachineDefinition
{
public:
    void registerStates(KvStateMachine* machine) override;
    void defineTransitions(KvStateMachine* machine) override;

private:
    // A row with the state machine's guard and an action bound to its receiver.
    template <class Event, class Receiver>
    static void addRow(KvStateMachine* machine, StateMachineClient::StateId source, StateMachineClient::StateId target,
                       void (Receiver::*action)(typename Event::SharedPtr), Receiver* receiver, int invocation_point);

    // A row with the table's own guard and action (the state changes, nothing else runs).
    template <class Event>
    static void addDefaultRow(KvStateMachine* machine, StateMachineClient::StateId source,
                              StateMachineClient::StateId target);
};
} // namespace KV::StateMachine
