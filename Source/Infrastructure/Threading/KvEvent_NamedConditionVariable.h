#pragma once

#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Logging/KvLog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace KV::Threading
{
// A named wake event: signal sets its flag and wakes a waiter, wait blocks
// until the flag is set (it stays set), reset clears it.
template <class Id>
class KvEvent_NamedConditionVariable
{
public:
    explicit KvEvent_NamedConditionVariable(Id id, bool log_enabled = false) : m_id(id), m_log_enabled(log_enabled) {}

    void signal()
    {
        if (m_log_enabled)
            KV_LOG(Debug, Threading, "Synchronization: KvEvent_ConditionVariable::signal(" << KV::Enum::name(m_id) << ")");
        {
            std::lock_guard lock(m_mutex);
            m_flag = true;
        }
        m_condition.notify_one();
    }

    void wait()
    {
        if (m_log_enabled)
            KV_LOG(Debug, Threading, "Synchronization: KvEvent_ConditionVariable::wait(" << KV::Enum::name(m_id) << ")");
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_flag; });
    }

    // Waits at most the given time; true when the flag is set.
    bool waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [this] { return m_flag; });
    }

    void reset()
    {
        if (m_log_enabled)
            KV_LOG(Debug, Threading, "Synchronization: KvEvent_ConditionVariable::wait(" << KV::Enum::name(m_id) << ")");
        std::lock_guard lock(m_mutex);
        m_flag = false;
    }

    Id getId() const { return m_id; }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_flag = false;
    Id m_id;
    bool m_log_enabled;
};
} // namespace KV::Threading
