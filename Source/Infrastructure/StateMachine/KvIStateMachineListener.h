#pragma once

#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"

namespace KV::StateMachine
{
// Base of everything that follows the state machine's state. Construction
// registers with the state machine found in the interface registry;
// destruction unregisters while it is still registered. Notifications
// arrive on the message thread.
class KvIStateMachineListener
{
public:
    KvIStateMachineListener();
    virtual void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event);
    virtual void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event);
    virtual ~KvIStateMachineListener();

    KvIStateMachineListener(const KvIStateMachineListener&) = delete;
    KvIStateMachineListener& operator=(const KvIStateMachineListener&) = delete;
};
} // namespace KV::StateMachine
