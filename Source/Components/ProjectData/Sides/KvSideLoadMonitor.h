#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace KV::Data
{
// Follows a side's data coming back from the working folder: the bytes read
// so far against all of them, and whether whoever waits for the side still
// wants it. The threads that read share one monitor.
class KvSideLoadMonitor
{
public:
    // Told each new whole percent, on whichever thread read the bytes.
    using Progress = std::function<void(int percent)>;
    // Asked between reads: true stops the load.
    using StopAsked = std::function<bool()>;

    KvSideLoadMonitor(std::int64_t total_bytes, Progress progress, StopAsked stop_asked);

    void addBytes(std::int64_t bytes);
    bool shouldStop() const;

private:
    const std::int64_t m_total_bytes;
    const Progress m_progress;
    const StopAsked m_stop_asked;
    std::atomic<std::int64_t> m_read_bytes{0};
    std::atomic<int> m_reported_percent{-1};
};
} // namespace KV::Data
