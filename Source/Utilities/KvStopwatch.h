#pragma once

#include <chrono>
#include <string>

namespace KV::Util
{
// Start and stop time points of the steady clock. With mode 0 the destructor
// stops the watch and logs "Duration: " with the elapsed seconds; with any
// other mode it stays quiet.
class KvStopwatch
{
public:
    using Clock = std::chrono::steady_clock;

    explicit KvStopwatch(int mode = 0);
    ~KvStopwatch();

    KvStopwatch(const KvStopwatch&) = delete;
    KvStopwatch& operator=(const KvStopwatch&) = delete;

    void start() noexcept { m_start = Clock::now(); }
    void stop() noexcept { m_stop = Clock::now(); }

    // Stop minus start; now minus start while the watch runs (stop before start).
    float getElapsedSeconds() const noexcept;

    // Logs the text followed by the elapsed seconds (Trace, Clock).
    void logElapsed(const std::string& text) const;

private:
    Clock::time_point m_start;
    Clock::time_point m_stop{};
    int m_mode;
};
} // namespace KV::Util
