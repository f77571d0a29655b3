#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace KV::Test
{
// One hand-over to a thumbnail: source position and number of samples.
struct KvThumbnailBlock
{
    std::int64_t start;
    int count;
    bool operator==(const KvThumbnailBlock&) const = default;
};

// A framework thumbnail that records every block handed to it. With a gate,
// the first block waits (bounded) until the pool has marked the running job
// cancelled, or until the test opens the gate, so a test can act while a
// job is inside its work.
class KvRecordingThumbnail : public juce::AudioThumbnail
{
public:
    enum class Gate
    {
        None,
        UntilCancelled,
        UntilOpened
    };
    static constexpr std::chrono::seconds gate_timeout{20};

    KvRecordingThumbnail(int samples_per_thumbnail_sample, juce::AudioFormatManager& formats,
                         juce::AudioThumbnailCache& cache, Gate gate)
        : juce::AudioThumbnail(samples_per_thumbnail_sample, formats, cache), m_gate(gate)
    {
    }

    // A job resets its thumbnail before it reads the side.
    void reset(int channels, double sample_rate, juce::int64 total_samples = 0) override
    {
        ++m_resets;
        juce::AudioThumbnail::reset(channels, sample_rate, total_samples);
    }

    void addBlock(juce::int64 start, const juce::AudioBuffer<float>& data, int offset, int count) override
    {
        juce::AudioThumbnail::addBlock(start, data, offset, count);
        bool first = false;
        {
            std::lock_guard lock(m_mutex);
            first = m_blocks.empty();
            m_blocks.push_back({start, count});
        }
        if (m_gate != Gate::None && first)
        {
            m_entered.set_value();
            if (m_gate == Gate::UntilCancelled)
                waitForExitRequest();
            else if (m_opened_future.wait_for(gate_timeout) != std::future_status::ready)
                m_gate_timed_out = true;
        }
    }

    std::vector<KvThumbnailBlock> blocks() const
    {
        std::lock_guard lock(m_mutex);
        return m_blocks;
    }
    bool waitEntered(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return m_entered_future.wait_for(timeout) == std::future_status::ready;
    }
    bool gateTimedOut() const { return m_gate_timed_out.load(); }
    int resets() const { return m_resets.load(); }
    void open() { m_opened.set_value(); }

private:
    void waitForExitRequest()
    {
        // The worker's own job: the one that is handing this block over.
        auto* job = dynamic_cast<KV::ThreadPool::KvJob*>(juce::ThreadPoolJob::getCurrentThreadPoolJob());
        const auto deadline = std::chrono::steady_clock::now() + gate_timeout;
        while (job != nullptr && !job->getControlObject().m_cancelled.load())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                m_gate_timed_out = true;
                return;
            }
            std::this_thread::yield();
        }
    }

    const Gate m_gate;
    mutable std::mutex m_mutex;
    std::vector<KvThumbnailBlock> m_blocks;
    std::promise<void> m_entered;
    std::future<void> m_entered_future{m_entered.get_future()};
    std::promise<void> m_opened;
    std::future<void> m_opened_future{m_opened.get_future()};
    std::atomic<bool> m_gate_timed_out{false};
    std::atomic<int> m_resets{0};
};
} // namespace KV::Test
