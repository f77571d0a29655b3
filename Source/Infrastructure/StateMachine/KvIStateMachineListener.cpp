/*
 * Ties a listener's registration to its lifetime; the state machine must be in the registry before
 * a listener is constructed.
 */
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"

#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::StateMachine
{
KvIStateMachineListener::KvIStateMachineListener()
{
    InterfaceManager().getInterface<KvIStateMachine>()->addListener(this);
}

// Empty defaults let a derived class override just the notification it needs.
void KvIStateMachineListener::StateEntry(StateMachineClient::StateId, StateMachineClient::EventPtr) {}

void KvIStateMachineListener::StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr) {}

KvIStateMachineListener::~KvIStateMachineListener()
{
    InterfaceManager registry;
    // The listener may outlive the machine, whose interface is removed before it is deleted.
    if (registry.hasInterface<KvIStateMachine>())
        registry.getInterface<KvIStateMachine>()->removeListener(this);
}
} // namespace KV::StateMachine
