#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"

namespace KV::ProjectHandling
{
// The actions of the state table, carried out by the project handler. Each
// runs on the state-machine thread inside its transition. An action that
// enters a processing state must make sure the event that leaves it is
// posted on every path, failures included, or the machine stays there.
class KvIStateMachineActions
{
public:
    using EventId = StateMachineClient::EventId;

    virtual ~KvIStateMachineActions() = default;

    virtual void handleEventSwitchCurrentSide(KV::StateMachine::KvEventSwitchCurrentSide::SharedPtr event) = 0;
    virtual void handleEventAddTracks(KV::StateMachine::KvEventAddTracks::SharedPtr event) = 0;
    virtual void handleEventAddSide(KV::StateMachine::KvEvent<EventId::AddSide>::SharedPtr event) = 0;
    virtual void handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr event) = 0;
    virtual void handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr event) = 0;
    virtual void handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr event) = 0;
    virtual void handleEventNewProject(KV::StateMachine::KvEvent<EventId::NewProject>::SharedPtr event) = 0;
    virtual void handleEventLoadProject(
        KV::StateMachine::KvEventProjectProcessing<EventId::LoadProject>::SharedPtr event) = 0;
    virtual void handleEventSaveProject(
        KV::StateMachine::KvEventProjectProcessing<EventId::SaveProject>::SharedPtr event) = 0;
    virtual void handleEventGenerateGroove(KV::StateMachine::KvEventGenerateGroove::SharedPtr event) = 0;
    virtual void handleEventClearGroove(KV::StateMachine::KvEvent<EventId::ClearGroove>::SharedPtr event) = 0;
    virtual void handleEventCancelGrooveProcessing(
        KV::StateMachine::KvEvent<EventId::CancelGrooveProcessing>::SharedPtr event) = 0;
};
} // namespace KV::ProjectHandling
