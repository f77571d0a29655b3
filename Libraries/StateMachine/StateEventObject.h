#pragma once

#include "StateMachine/StateEvent.h"

namespace Orlisk::Lib::StateMachine
{
// An event class of one id; the application's events derive from it.
template <auto Id>
class StateEventObject : public StateEvent<decltype(Id)>
{
public:
    static constexpr auto event_id = Id;
    decltype(Id) getEventId() const override { return Id; }
};
} // namespace Orlisk::Lib::StateMachine
