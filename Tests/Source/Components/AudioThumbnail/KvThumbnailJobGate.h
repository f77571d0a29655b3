#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Support/KvTestSupport.h"

namespace KV::Test
{
// Counts the thumbnail jobs that start and, while closed, holds each one at
// its start on its worker until opened: for a test that looks at the window
// while overviews are being made, or checks that none is. Bounded, so a test
// that goes wrong fails instead of hanging; the jobs go on when the gate ends.
class KvThumbnailJobGate
{
public:
    explicit KvThumbnailJobGate(bool closed) : m_state(std::make_shared<State>())
    {
        m_state->closed = closed;
        // The state outlives the gate in a job that is still leaving the hook.
        KV::Waveform::KvAudioThumbnail::setJobStartHookForTesting([state = m_state](KV::Waveform::KvAudioThumbnailType) {
            std::unique_lock lock(state->mutex);
            ++state->started;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::seconds(60), [&state] { return !state->closed; });
        });
    }
    ~KvThumbnailJobGate()
    {
        open();
        KV::Waveform::KvAudioThumbnail::setJobStartHookForTesting({});
    }
    KvThumbnailJobGate(const KvThumbnailJobGate&) = delete;
    KvThumbnailJobGate& operator=(const KvThumbnailJobGate&) = delete;

    // Jobs started since the gate was made.
    int started() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->started;
    }

    // Runs the message loop until a job has reached the gate.
    bool waitUntilReached()
    {
        return pumpMessageLoopUntil([this] { return started() > 0; });
    }

    void open()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->closed = false;
        }
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool closed = false;
        int started = 0;
    };
    std::shared_ptr<State> m_state;
};
} // namespace KV::Test
