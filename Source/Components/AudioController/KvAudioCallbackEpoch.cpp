/*
 * Polls the callback counter, yielding between reads, until it differs from an odd first value or
 * the deadline passes; an even first value returns true at once.
 */
#include "Components/AudioController/KvAudioCallbackEpoch.h"

#include <thread>

namespace KV::Audio
{
bool KvAudioCallbackEpoch::waitUntilLeft(std::chrono::milliseconds timeout) const
{
    const std::uint64_t seen = current();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hasLeft(seen, current()))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace KV::Audio
