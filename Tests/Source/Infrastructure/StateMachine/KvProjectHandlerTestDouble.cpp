/*
 * Stands in for the project handler as a client of the state machine: it does no real work, but
 * answers each action with the events that would end it. The handlers pass their event id and two
 * callbacks, one for success and one for failure, to act(), which records the call and then
 * follows the behaviour set for that event. Behaviours and calls share one mutex, since tests set
 * and read them while actions may run on another thread. The state machine's interfaces have to be
 * registered before an object is created.
 */
#include "KvProjectHandlerTestDouble.h"

#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "InterfaceManagement/InterfaceManager.h"

#include <stdexcept>

namespace KV::Test
{
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvPoster;

namespace
{
// The event type is fixed by the template argument, so each instantiation gives a callback without
// captures that posts just that event when it is called.
template <StateMachineClient::EventId Id>
std::function<void()> postAsync()
{
    return [] { KvPoster::postEventAsync<KvEvent<Id>>(); };
}
} // namespace

KvProjectHandlerTestDouble::KvProjectHandlerTestDouble()
{
    InterfaceManager().getInterface<KV::StateMachine::KvIStateMachineClientRegistration>()->registerClient(this);
}

// Holds for later calls of this event until it is set again; an event without an entry succeeds.
void KvProjectHandlerTestDouble::setBehaviour(EventId event, Behaviour behaviour)
{
    std::lock_guard lock(m_mutex);
    m_behaviours[event] = behaviour;
}

std::vector<KvProjectHandlerTestDouble::Call> KvProjectHandlerTestDouble::getCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<StateMachineClient::EventId> KvProjectHandlerTestDouble::getCalledEvents() const
{
    std::vector<EventId> events;
    // getCalls() returns a copy made under the lock, so this loop runs without holding it and
    // isn't disturbed by new calls.
    for (const auto& call : getCalls())
        events.push_back(call.event);
    return events;
}

void KvProjectHandlerTestDouble::act(EventId event, const std::function<void()>& post_success,
                                     const std::function<void()>& post_failure)
{
    // The state is read before anything is posted, because a posted event can move the machine on.
    // The record therefore shows the state in which the action was called.
    const auto state = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>()->getCurrentState();
    Behaviour behaviour = Behaviour::Succeed;
    {
        // The lock covers only the record and the lookup. It is released before the callbacks,
        // since a synchronous post may lead to another action that needs the same mutex.
        std::lock_guard lock(m_mutex);
        m_calls.push_back({event, state, std::this_thread::get_id()});
        if (const auto it = m_behaviours.find(event); it != m_behaviours.end())
            behaviour = it->second;
    }

    switch (behaviour)
    {
    case Behaviour::Succeed:
        if (post_success)
            post_success();
        break;
    case Behaviour::Fail:
        if (post_failure)
            post_failure();
        break;
    // The finishing event is already posted when the exception leaves, so the machine has to cope
    // with both. The next case throws without any event to end the processing.
    case Behaviour::ThrowAfterPosting:
        if (post_success)
            post_success();
        throw std::runtime_error("Test double action failed on purpose");
    case Behaviour::ThrowWithoutPosting:
        throw std::runtime_error("Test double action failed on purpose");
    // Nothing is posted, so the machine stays in its processing state until the test posts the
    // ending event itself.
    case Behaviour::Hold:
        break;
    }
}

void KvProjectHandlerTestDouble::handleEventSwitchCurrentSide(KV::StateMachine::KvEventSwitchCurrentSide::SharedPtr event)
{
    // Stored before act() records the call, so a test that sees the call also finds the index.
    m_current_side_index = event->getSideIndex();
    // Switching sides has no finishing event. The empty callbacks are skipped in act(), which
    // makes Succeed and Fail the same here.
    act(EventId::SwitchCurrentSide, nullptr, nullptr);
}

void KvProjectHandlerTestDouble::handleEventAddTracks(KV::StateMachine::KvEventAddTracks::SharedPtr)
{
    // Adding files that fails cancels synchronously, as the track processing's error handling does.
    act(EventId::AddTracks, postAsync<EventId::TracksProcessingDidFinish>(),
        [] { KvPoster::postEventSync<KvEvent<EventId::TracksProcessingDidCancel>>(); });
}

void KvProjectHandlerTestDouble::handleEventAddSide(KvEvent<EventId::AddSide>::SharedPtr)
{
    // Success and failure both post the finish, as for removing and moving below: the machine only
    // learns that the processing is over.
    act(EventId::AddSide, postAsync<EventId::TracksProcessingDidFinish>(), postAsync<EventId::TracksProcessingDidFinish>());
}

void KvProjectHandlerTestDouble::handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr)
{
    act(EventId::RemoveSides, postAsync<EventId::TracksProcessingDidFinish>(),
        postAsync<EventId::TracksProcessingDidFinish>());
}

void KvProjectHandlerTestDouble::handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr)
{
    act(EventId::RemoveTracks, postAsync<EventId::TracksProcessingDidFinish>(),
        postAsync<EventId::TracksProcessingDidFinish>());
}

void KvProjectHandlerTestDouble::handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr)
{
    act(EventId::MoveTracks, postAsync<EventId::TracksProcessingDidFinish>(),
        postAsync<EventId::TracksProcessingDidFinish>());
}

void KvProjectHandlerTestDouble::handleEventNewProject(KvEvent<EventId::NewProject>::SharedPtr)
{
    act(EventId::NewProject, postAsync<EventId::ProjectProcessingDidFinish>(),
        postAsync<EventId::ProjectProcessingDidFinish>());
}

void KvProjectHandlerTestDouble::handleEventLoadProject(
    KV::StateMachine::KvEventProjectProcessing<EventId::LoadProject>::SharedPtr)
{
    // A successful load of a project with audio is followed by its groove; a
    // failed load by a new empty project.
    act(
        EventId::LoadProject,
        [this]
        {
            // The finish is posted ahead of the groove request, so that the project processing is
            // over before the groove processing is asked for.
            KvPoster::postEventAsync<KvEvent<EventId::ProjectProcessingDidFinish>>();
            if (m_loaded_project_has_audio)
                KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
                    KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::LoadProject);
        },
        []
        {
            // The same order applies here: first the failed load ends, then the new project is
            // requested.
            KvPoster::postEventAsync<KvEvent<EventId::ProjectProcessingDidFinish>>();
            KvPoster::postEventAsync<KvEvent<EventId::NewProject>>();
        });
}

void KvProjectHandlerTestDouble::handleEventSaveProject(
    KV::StateMachine::KvEventProjectProcessing<EventId::SaveProject>::SharedPtr event)
{
    // The captured shared pointer keeps the event and its synchronization object alive for the
    // callback. The signal is given on failure too, so whoever waits for the save is released
    // either way; with Hold or ThrowWithoutPosting it never comes.
    auto signal_and_finish = [event]
    {
        event->getSynchronization().signal(KV::Threading::SynchronizationId::SaveProject);
        KvPoster::postEventAsync<KvEvent<EventId::ProjectProcessingDidFinish>>();
    };
    act(EventId::SaveProject, signal_and_finish, signal_and_finish);
}

void KvProjectHandlerTestDouble::handleEventGenerateGroove(KV::StateMachine::KvEventGenerateGroove::SharedPtr)
{
    // The groove processing ends successfully or asks for its cancellation.
    act(EventId::GenerateGroove, postAsync<EventId::GrooveProcessingDidFinish>(),
        postAsync<EventId::CancelGrooveProcessing>());
}

void KvProjectHandlerTestDouble::handleEventClearGroove(KvEvent<EventId::ClearGroove>::SharedPtr)
{
    act(EventId::ClearGroove, postAsync<EventId::GrooveProcessingDidFinish>(),
        postAsync<EventId::GrooveProcessingDidFinish>());
}

// Also reached when generating a groove is set to fail: that posts CancelGrooveProcessing, and the
// answer given here, GrooveProcessingDidCancel, completes the cancellation.
void KvProjectHandlerTestDouble::handleEventCancelGrooveProcessing(KvEvent<EventId::CancelGrooveProcessing>::SharedPtr)
{
    act(EventId::CancelGrooveProcessing, postAsync<EventId::GrooveProcessingDidCancel>(),
        postAsync<EventId::GrooveProcessingDidCancel>());
}
} // namespace KV::Test
