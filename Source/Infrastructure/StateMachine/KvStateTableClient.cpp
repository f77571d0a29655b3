/*
 * Turns the state table's hooks into calls on the state machine and trace lines in the log. The
 * machine is looked up in the interface registry at each use, so no pointer is kept here. A state
 * change is passed to the machine before it is logged.
 */
#include "Infrastructure/StateMachine/KvStateTableClient.h"

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"

namespace KV::StateMachine
{
namespace
{
KvIStateMachine* stateMachine()
{
    // Callers use the result without testing it, so the machine must be registered before the
    // table calls a hook and stay so while hooks can run.
    return InterfaceManager().getInterface<KvIStateMachine>();
}

std::string currentStateText()
{
    auto* machine = stateMachine();
    return machine->getStateText(machine->getCurrentState());
}
} // namespace

std::string KvStateTableClient::getStateName(StateId state)
{
    return std::string(KV::Enum::name(state));
}

std::string KvStateTableClient::getEventName(EventId event)
{
    return std::string(KV::Enum::name(event));
}

StateMachineClient::EventPtr KvStateTableClient::makeNoEvent()
{
    // Its id is SetInitalState (-1), which keeps the initial entry apart from a null event, whose
    // id reads as Invalid (-2).
    return std::make_shared<KvEvent<EventId::SetInitalState>>();
}

void KvStateTableClient::reportProcessingRecord(const ProcessingRecord& record)
{
    stateMachine()->setAcceptInfo(record);
}

void KvStateTableClient::reportStateNotRegistered(StateId state)
{
    stateMachine()->reportStateNotRegistered(state);
}

void KvStateTableClient::reportStateChanged(StateId old_state, StateId new_state)
{
    auto* machine = stateMachine();
    // The table's own state is not safe to read from other threads; the
    // machine keeps the copy that every thread reads.
    if (auto* application_machine = dynamic_cast<KvStateMachine*>(machine))
        application_machine->onTableStateChanged(new_state);
    KV_LOG(Trace, StateMachine,
           "State changed: " << machine->getStateText(old_state) << " --> " << machine->getStateText(new_state));
}

void KvStateTableClient::reportActionInvocation(const StateMachineClient::EventPtr& event)
{
    // The id is read through getEventIdOf, so a null event is logged as Invalid instead of being
    // dereferenced.
    KV_LOG(Trace, StateMachine,
           currentStateText() << " Invoking event action for "
                              << StateMachineClient::getEventText(static_cast<int>(StateMachineClient::getEventIdOf(event))));
}

void KvStateTableClient::reportTransitionFinished(const StateMachineClient::EventPtr& event)
{
    KV_LOG(Trace, StateMachine,
           currentStateText() << " State transition finished triggered by event "
                              << StateMachineClient::getEventText(static_cast<int>(StateMachineClient::getEventIdOf(event))));
    KV_LOG(Trace, StateMachine, "------------------------------- End Transition ///");
}
} // namespace KV::StateMachine
