#pragma once

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

namespace KV::StateMachine
{
class KvIStateMachineListener;

// The registered listeners, in registration order; one listener may be in
// it twice. Shared with the notification tasks, which check at their turn
// that their listener is still registered.
class KvStateMachineListenerList
{
public:
    void add(KvIStateMachineListener* listener)
    {
        std::lock_guard lock(m_mutex);
        m_listeners.push_back(listener);
    }

    // Removes the first entry equal to the listener, if any.
    void remove(KvIStateMachineListener* listener)
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener); it != m_listeners.end())
            m_listeners.erase(it);
    }

    bool contains(KvIStateMachineListener* listener) const
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }

    std::vector<KvIStateMachineListener*> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return {m_listeners.begin(), m_listeners.end()};
    }

    // Forgets every listener; queued notification tasks then do nothing.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_listeners.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::list<KvIStateMachineListener*> m_listeners;
};
} // namespace KV::StateMachine
