#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "Logging/KvLog.h"
#include "StateMachine/Guard.h"

namespace Orlisk::Lib::StateMachine
{
// A guard for events of type Event: a guard function (may be empty: never
// accepts) and an action (may be empty: nothing runs). Invocation mode 0 runs
// the action on the calling thread, 1 on a new detached thread.
template <class StateId, class Event, int Policy>
class GuardObject : public Guard<StateId, typename Event::EventIdType>
{
public:
    using Base = Guard<StateId, typename Event::EventIdType>;
    using EventPtr = typename Base::EventPtr;
    using GuardFunction = std::function<bool(std::shared_ptr<Event>)>;
    using ActionFunction = std::function<void(std::shared_ptr<Event>)>;

    GuardObject(StateId target, GuardFunction guard, ActionFunction action)
        : Base(target), m_guard(std::move(guard)), m_action(std::move(action))
    {
    }

    bool checkGuard(EventPtr event) override
    {
        if (!m_guard)
            return false;
        return m_guard(std::static_pointer_cast<Event>(event));
    }

    void invokeAction(EventPtr event) override
    {
        if (!m_action)
            return;
        auto typed = std::static_pointer_cast<Event>(event);
        if (m_invocation_mode == 0)
            m_action(typed);
        else if (m_invocation_mode == 1)
        {
            // The guard lives as long as the table; the thread keeps the event alive.
            std::thread([this, typed] {
                try
                {
                    m_action(typed);
                }
                catch (...)
                {
                    ORLISK_LOG(Error, General, "Exception in a state-machine action on its own thread");
                }
            }).detach();
        }
    }

    int getAcceptInfo() const override { return m_accept_info; }
    void setAcceptInfo(int policy) override { m_accept_info = policy; }
    void setInvocationMode(int mode) override { m_invocation_mode = mode; }

private:
    GuardFunction m_guard;
    ActionFunction m_action;
    int m_accept_info = Policy;
    int m_invocation_mode = 0;
};
} // namespace Orlisk::Lib::StateMachine
