#pragma once

#include "StateMachine/StateEvent.h"

namespace Orlisk::Lib::StateMachine
{
// A guard names the target state, decides whether it accepts an event and
// carries the action. The transition owns its guards.
template <class StateId, class EventId>
class Guard
{
public:
    using EventPtr = StateEventPtr<EventId>;

    explicit Guard(StateId target) : m_target_state(target) {}
    virtual ~Guard() = default;

    virtual void invokeAction(EventPtr event) = 0;
    virtual bool checkGuard(EventPtr event) = 0;
    virtual int getReserved() const { return 0; }
    virtual int getAcceptInfo() const = 0;
    virtual void setAcceptInfo(int policy) = 0;
    virtual void setInvocationMode(int mode) = 0;

    StateId getTargetState() const { return m_target_state; }
    Guard* getNext() const { return m_next; }
    void setNext(Guard* next) { m_next = next; }

private:
    StateId m_target_state;
    Guard* m_next = nullptr;
};
} // namespace Orlisk::Lib::StateMachine
