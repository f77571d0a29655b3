#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace KV::Audio
{
// Counts the audio callbacks of one sound source: odd while a callback runs,
// even between callbacks. Other threads learn from it, without ever making
// the audio thread wait, when a callback that was running has left.
class KvAudioCallbackEpoch
{
public:
    // Marks one callback; made first thing in the callback.
    class Scope
    {
    public:
        explicit Scope(KvAudioCallbackEpoch& epoch) noexcept : m_epoch(epoch) { m_epoch.m_counter.fetch_add(1); }
        ~Scope() { m_epoch.m_counter.fetch_add(1); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        KvAudioCallbackEpoch& m_epoch;
    };

    std::uint64_t current() const noexcept { return m_counter.load(); }

    // Whether the callback that was running when `seen` was read (if any)
    // has left by the time `now` was read.
    static bool hasLeft(std::uint64_t seen, std::uint64_t now) noexcept { return seen % 2 == 0 || now != seen; }

    // Waits until a callback running now has left; false when the time-out
    // ended first.
    bool waitUntilLeft(std::chrono::milliseconds timeout) const;

private:
    std::atomic<std::uint64_t> m_counter{0};
};
} // namespace KV::Audio
