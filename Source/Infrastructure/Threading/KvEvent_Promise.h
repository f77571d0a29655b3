#pragma once

#include "Exceptions/OrliskException.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Logging/KvLog.h"
#include "Utilities/KvSourceLocationInfo.h"

#include <atomic>
#include <chrono>
#include <future>

namespace KV::Threading
{
// A one-shot event over a promise: signalled once, waited for by any number
// of waiters. Cannot be re-armed.
template <class Id>
class KvEvent_Promise
{
public:
    explicit KvEvent_Promise(Id id, bool log_enabled = true)
        : m_future(m_promise.get_future().share()), m_id(id), m_log_enabled(log_enabled)
    {
    }

    // Sets the event; a second signal changes nothing.
    void signal()
    {
        if (!m_signalled.exchange(true))
            m_promise.set_value();
    }

    // How long wait() waits at most: far beyond any load or save, but a
    // signal that never comes does not hold the waiter for ever.
    static constexpr std::chrono::minutes default_wait_timeout{10};

    // Blocks until the event is set or the time-out passes; true when it is set.
    bool wait(std::chrono::milliseconds timeout = default_wait_timeout) const
    {
        if (waitFor(timeout))
            return true;
        KV_LOG(Error, Threading, "Synchronization: KvEvent_Promise::wait(" << KV::Enum::name(m_id) << ") timed out");
        return false;
    }

    // Waits at most the given time; true when the event is set.
    bool waitFor(std::chrono::milliseconds timeout) const
    {
        return m_future.wait_for(timeout) == std::future_status::ready;
    }

    [[noreturn]] void rearm()
    {
        throw Orlisk::Lib::Exception::OrliskException("Rearm() not allowed for std::promise", KV_SOURCE_LOCATION);
    }

    void signal(Id id)
    {
        if (m_log_enabled)
            KV_LOG(Debug, Threading, "Synchronization: KvEvent_Promise::signal(" << KV::Enum::name(id) << ")");
        signal();
    }

    bool wait(Id id) const
    {
        if (m_log_enabled)
            KV_LOG(Debug, Threading, "Synchronization: KvEvent_Promise::wait(" << KV::Enum::name(id) << ")");
        return wait();
    }

    bool isSignalled() const { return m_signalled.load(); }
    Id getId() const { return m_id; }
    void setLogEnabled(bool enabled) { m_log_enabled = enabled; }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future;
    std::atomic<bool> m_signalled{false};
    Id m_id;
    bool m_log_enabled;
};
} // namespace KV::Threading
