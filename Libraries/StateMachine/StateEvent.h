#pragma once

#include <memory>

namespace Orlisk::Lib::StateMachine
{
// Base of every event; events travel as shared pointers to this base.
template <class EventId>
class StateEvent
{
public:
    using EventIdType = EventId;
    virtual ~StateEvent() = default;
    virtual EventId getEventId() const = 0;
};

template <class EventId>
using StateEventPtr = std::shared_ptr<StateEvent<EventId>>;
} // namespace Orlisk::Lib::StateMachine
