#pragma once

#include "StateMachine/EventActionInvocationPolicy.h"
#include "StateMachine/Guard.h"

namespace Orlisk::Lib::StateMachine
{
// The cell of one state and one event: an owned list of guards. A transition
// exists once a guard has been added (its target is then a valid state).
template <class StateId, class EventId>
class Transition
{
public:
    using GuardType = Guard<StateId, EventId>;
    using EventPtr = StateEventPtr<EventId>;

    explicit Transition(StateId invalid_state) : m_target_state(invalid_state), m_invalid_state(invalid_state) {}
    virtual ~Transition()
    {
        delete m_default_guard;
        for (GuardType* guard = m_first; guard != nullptr;)
        {
            GuardType* next = guard->getNext();
            delete guard;
            guard = next;
        }
    }

    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    void setDefaultGuard(GuardType* guard)
    {
        delete m_default_guard;
        m_default_guard = guard;
    }

    void addGuard(GuardType* guard)
    {
        guard->setNext(nullptr);
        if (m_last)
            m_last->setNext(guard);
        else
            m_first = guard;
        m_last = guard;
        m_target_state = guard->getTargetState();
    }

    bool hasGuards() const { return m_first != nullptr; }
    bool exists() const { return m_target_state != m_invalid_state; }

    StateId getTargetState() const { return m_selected ? m_selected->getTargetState() : m_target_state; }
    int getAcceptInfo() const
    {
        return m_selected ? m_selected->getAcceptInfo() : EventActionInvocationPolicy::NoGuardSelected;
    }

    bool selectGuard(const EventPtr& event)
    {
        // A selection left from an earlier event never stands in for this one.
        m_selected = nullptr;
        if (m_first == nullptr)
        {
            m_selected = m_default_guard;
            return m_selected != nullptr;
        }
        for (GuardType* guard = m_first; guard != nullptr; guard = guard->getNext())
        {
            if (guard->checkGuard(event))
            {
                m_selected = guard;
                return true;
            }
        }
        return false;
    }

    StateId invokeSelectedAction(const EventPtr& event)
    {
        if (m_selected == nullptr)
            return m_invalid_state;
        GuardType* guard = m_selected;
        m_selected = nullptr;
        guard->invokeAction(event);
        return guard->getTargetState();
    }

    // Drops a selection whose action was never run.
    void clearSelection() { m_selected = nullptr; }

private:
    GuardType* m_selected = nullptr;
    GuardType* m_default_guard = nullptr;
    GuardType* m_first = nullptr;
    GuardType* m_last = nullptr;
    StateId m_target_state;
    StateId m_invalid_state;
};
} // namespace Orlisk::Lib::StateMachine
