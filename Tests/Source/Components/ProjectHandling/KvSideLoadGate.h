#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Support/KvTestSupport.h"

namespace KV::Test
{
// Holds the load of one side, at its start on the state-machine thread, until
// released: for a test that meets a side coming back with a later selection
// or looks at the window meanwhile. Bounded, so a test that goes wrong fails
// instead of hanging; the load goes on when the gate ends.
class KvSideLoadGate
{
public:
    explicit KvSideLoadGate(int side)
    {
        KV::ProjectHandling::KvProjectHandler::setLoadStartHookForTesting([this, side](int loading) {
            if (loading != side)
                return;
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
        });
    }
    ~KvSideLoadGate()
    {
        release();
        KV::ProjectHandling::KvProjectHandler::setLoadStartHookForTesting({});
    }
    KvSideLoadGate(const KvSideLoadGate&) = delete;
    KvSideLoadGate& operator=(const KvSideLoadGate&) = delete;

    // Runs the message loop until the side's load waits at the gate.
    bool waitUntilHeld()
    {
        return pumpMessageLoopUntil([this] {
            std::lock_guard lock(m_mutex);
            return m_held;
        });
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};
} // namespace KV::Test
