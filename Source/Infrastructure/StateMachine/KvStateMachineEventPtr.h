#pragma once

#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "StateMachine/StateEvent.h"

#include <memory>

namespace StateMachineClient
{
using StateEvent = Orlisk::Lib::StateMachine::StateEvent<EventId>;
// The form in which every state-machine event travels.
using EventPtr = std::shared_ptr<StateEvent>;

// The id of an event; Invalid for no event.
inline EventId getEventIdOf(const EventPtr& event)
{
    return event ? event->getEventId() : EventId::Invalid;
}
} // namespace StateMachineClient
