/*
 * Fills the machine's state table and, alongside it, the gatekeeper's map of the events that may
 * pass during a processing state. Each row goes to both: the gatekeeper decides whether an event
 * runs now or is held back, and the table then carries out the transition and its action. The rows
 * keep plain pointers to the machine and the project handler, so the handler has to be registered
 * before the transitions are defined and both must outlive the use of the table.
 */
#include "Infrastructure/StateMachine/KvStateMachineDefinition.h"

#include "Components/ProjectHandling/KvIStateMachineActions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerInterface.h"
#include "Logging/KvLog.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"

namespace KV::StateMachine
{
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using Actions = KV::ProjectHandling::KvIStateMachineActions;

namespace
{
// When an action runs within its transition.
constexpr int kAfterExit = 2;
// State entry waits for the listeners, so an action at this point normally starts after they have
// been told of the new state.
constexpr int kAfterEntry = 8;
// Never handed to the table: addRow skips setAcceptInfo for it, and the guard keeps the setting
// addTransition gave it.
constexpr int kLeaveAsIs = 0;
} // namespace

// Event has to be named at the call because it can't be deduced from Event::SharedPtr; Receiver is
// deduced from both the action and the pointer, which must agree on the class. NoGuard accepts
// everything, so events are held back by the gatekeeper and not by this guard.
template <class Event, class Receiver>
void KvStateMachineDefinition::addRow(KvStateMachine* machine, StateId source, StateId target,
                                      void (Receiver::*action)(typename Event::SharedPtr), Receiver* receiver,
                                      int invocation_point)
{
    // Without this entry an event that ends a processing state would itself be queued, and the
    // state would not end. Sources that are not processing states are ignored by the call.
    machine->m_gatekeeper.registerTransitionalState(source, target, Event::kEventId);
    auto* guard = machine->m_state_table.template addTransition<Event>(
        source, target,
        [machine](typename Event::SharedPtr event) { return machine->template NoGuard<Event>(std::move(event)); },
        [receiver, action](typename Event::SharedPtr event) { (receiver->*action)(std::move(event)); });
    if (invocation_point != kLeaveAsIs)
        guard->setAcceptInfo(invocation_point);
}

template <class Event>
void KvStateMachineDefinition::addDefaultRow(KvStateMachine* machine, StateId source, StateId target)
{
    // The gatekeeper keeps one start state per event, so a second row for the same event from
    // another processing state would replace the first. The rows below use each such event from a
    // single state.
    machine->m_gatekeeper.registerTransitionalState(source, target, Event::kEventId);
    machine->m_state_table.template addTransition<Event>(source, target);
}

void KvStateMachineDefinition::registerStates(KvStateMachine* machine)
{
    // The states share one pair of functions, which tell them apart by the state argument.
    for (const auto state :
         {StateId::DiscLayout, StateId::GrooveProcessing, StateId::ProjectProcessing, StateId::TracksProcessing})
        machine->registerState(state, &KvStateMachine::StateEntry, &KvStateMachine::StateExit, nullptr);
}

void KvStateMachineDefinition::defineTransitions(KvStateMachine* machine)
{
    // Read once and copied into the rows; a handler registered later does not reach them.
    Actions* handler = machine->m_callback_receivers.getProjectHandler();
    // Every action row would be bound to nobody; the first such event would crash.
    if (handler == nullptr)
    {
        KV_LOG(Error, StateMachine, "State machine initialised before the project handler registered its actions.");
        // Throws before this call has added a row.
        KV::ErrorHandling::KvErrorHandlerInterface::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Internal::Uninitialized>(
            KV_SOURCE_LOCATION);
    }

    addRow<KvEventSwitchCurrentSide>(machine, StateId::DiscLayout, StateId::DiscLayout,
                                     &Actions::handleEventSwitchCurrentSide, handler, kAfterExit);
    addDefaultRow<KvEvent<EventId::SwitchCurrentTrackListSelection>>(machine, StateId::DiscLayout, StateId::DiscLayout);
    addRow<KvEventAddTracks>(machine, StateId::DiscLayout, StateId::TracksProcessing, &Actions::handleEventAddTracks,
                             handler, kAfterEntry);
    addRow<KvEvent<EventId::AddSide>>(machine, StateId::DiscLayout, StateId::TracksProcessing,
                                      &Actions::handleEventAddSide, handler, kAfterEntry);
    addRow<KvEventRemoveSides>(machine, StateId::DiscLayout, StateId::TracksProcessing,
                               &Actions::handleEventRemoveSides, handler, kAfterEntry);
    addRow<KvEventRemoveTracks>(machine, StateId::DiscLayout, StateId::TracksProcessing,
                                &Actions::handleEventRemoveTracks, handler, kAfterEntry);
    addRow<KvEventMoveTracks>(machine, StateId::DiscLayout, StateId::TracksProcessing,
                              &Actions::handleEventMoveTracks, handler, kAfterEntry);
    // Back in DiscLayout, held-back events can be fed from the front of the queue. With AddTracks
    // and SaveProject waiting, AddTracks runs and enters TracksProcessing, so SaveProject waits
    // until that ends too.
    addDefaultRow<KvEvent<EventId::TracksProcessingDidFinish>>(machine, StateId::TracksProcessing, StateId::DiscLayout);
    addDefaultRow<KvEvent<EventId::TracksProcessingDidCancel>>(machine, StateId::TracksProcessing, StateId::DiscLayout);
    addRow<KvEvent<EventId::NewProject>>(machine, StateId::DiscLayout, StateId::ProjectProcessing,
                                         &Actions::handleEventNewProject, handler, kAfterExit);
    addRow<KvEventProjectProcessing<EventId::LoadProject>>(machine, StateId::DiscLayout, StateId::ProjectProcessing,
                                                           &Actions::handleEventLoadProject, handler, kAfterEntry);
    addRow<KvEventProjectProcessing<EventId::SaveProject>>(machine, StateId::DiscLayout, StateId::ProjectProcessing,
                                                           &Actions::handleEventSaveProject, handler, kAfterExit);
    // The machine itself is the receiver here, with an action that does nothing.
    addRow<KvEvent<EventId::ProjectProcessingDidFinish>>(machine, StateId::ProjectProcessing, StateId::DiscLayout,
                                                         &KvStateMachine::NoAction<KvEvent<EventId::ProjectProcessingDidFinish>>,
                                                         machine, kLeaveAsIs);
    addDefaultRow<KvEvent<EventId::ProjectProcessingDidCancel>>(machine, StateId::ProjectProcessing, StateId::DiscLayout);
    addRow<KvEventGenerateGroove>(machine, StateId::DiscLayout, StateId::GrooveProcessing,
                                  &Actions::handleEventGenerateGroove, handler, kAfterExit);
    addRow<KvEvent<EventId::ClearGroove>>(machine, StateId::DiscLayout, StateId::GrooveProcessing,
                                          &Actions::handleEventClearGroove, handler, kAfterExit);
    // Passes the gatekeeper while GrooveProcessing is active, but does not leave that state: only
    // one of the two events below does.
    addRow<KvEvent<EventId::CancelGrooveProcessing>>(machine, StateId::GrooveProcessing, StateId::GrooveProcessing,
                                                     &Actions::handleEventCancelGrooveProcessing, handler, kAfterExit);
    addRow<KvEvent<EventId::GrooveProcessingDidFinish>>(machine, StateId::GrooveProcessing, StateId::DiscLayout,
                                                        &KvStateMachine::NoAction<KvEvent<EventId::GrooveProcessingDidFinish>>,
                                                        machine, kLeaveAsIs);
    addDefaultRow<KvEvent<EventId::GrooveProcessingDidCancel>>(machine, StateId::GrooveProcessing, StateId::DiscLayout);
}
} // namespace KV::StateMachine
