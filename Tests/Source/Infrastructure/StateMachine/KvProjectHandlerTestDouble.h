#pragma once

#include "Components/ProjectHandling/KvIStateMachineActions.h"

#include <atomic>
#include <mutex>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace KV::Test
{
// Stands in for the project handler: registers itself as the receiver of the
// state table's actions and ends each processing state the way the real
// actions do, by posting the did-finish or cancel event. It records every
// call and can be told to fail or throw in chosen actions.
class KvProjectHandlerTestDouble : public KV::ProjectHandling::KvIStateMachineActions
{
public:
    struct Call
    {
        EventId event;
        StateMachineClient::StateId state_at_call;
        std::thread::id thread;
    };

    // How an action ends.
    enum class Behaviour
    {
        Succeed,            // posts the event that ends its processing
        Fail,               // takes the failure path (its cancel or follow-up events)
        ThrowAfterPosting,  // posts as on success, then throws
        ThrowWithoutPosting,// throws before posting anything
        Hold                // posts nothing: the test ends the processing itself
    };

    // Registers with the state machine's client registration.
    KvProjectHandlerTestDouble();

    void setBehaviour(EventId event, Behaviour behaviour);
    // Whether the loaded project's first side holds audio (a groove follows the load).
    void setLoadedProjectHasAudio(bool has_audio) { m_loaded_project_has_audio = has_audio; }

    std::vector<Call> getCalls() const;
    std::vector<EventId> getCalledEvents() const;
    int getCurrentSideIndex() const { return m_current_side_index; }

    void handleEventSwitchCurrentSide(KV::StateMachine::KvEventSwitchCurrentSide::SharedPtr event) override;
    void handleEventAddTracks(KV::StateMachine::KvEventAddTracks::SharedPtr event) override;
    void handleEventAddSide(KV::StateMachine::KvEvent<EventId::AddSide>::SharedPtr event) override;
    void handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr event) override;
    void handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr event) override;
    void handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr event) override;
    void handleEventNewProject(KV::StateMachine::KvEvent<EventId::NewProject>::SharedPtr event) override;
    void handleEventLoadProject(
        KV::StateMachine::KvEventProjectProcessing<EventId::LoadProject>::SharedPtr event) override;
    void handleEventSaveProject(
        KV::StateMachine::KvEventProjectProcessing<EventId::SaveProject>::SharedPtr event) override;
    void handleEventGenerateGroove(KV::StateMachine::KvEventGenerateGroove::SharedPtr event) override;
    void handleEventClearGroove(KV::StateMachine::KvEvent<EventId::ClearGroove>::SharedPtr event) override;
    void handleEventCancelGrooveProcessing(
        KV::StateMachine::KvEvent<EventId::CancelGrooveProcessing>::SharedPtr event) override;

private:
    // Records the call and ends the action by its behaviour; post_success and
    // post_failure post the events of the two paths.
    void act(EventId event, const std::function<void()>& post_success, const std::function<void()>& post_failure);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::map<EventId, Behaviour> m_behaviours;
    std::atomic<bool> m_loaded_project_has_audio{false};
    std::atomic<int> m_current_side_index{0};
};
} // namespace KV::Test
