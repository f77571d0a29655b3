/*
 * Measures the time between two steady-clock points and writes it to the log, on request or from
 * the destructor.
 */
#include "Utilities/KvStopwatch.h"

#include "Logging/KvLog.h"

namespace KV::Util
{
KvStopwatch::KvStopwatch(int mode) : m_start(Clock::now()), m_mode(mode) {}

KvStopwatch::~KvStopwatch()
{
    if (m_mode != 0)
        return;
    stop();
    try
    {
        logElapsed("Duration: ");
    }
    catch (...) // a destructor must not throw; the line is lost
    {
    }
}

float KvStopwatch::getElapsedSeconds() const noexcept
{
    // Calling start() after stop() leaves the old m_stop earlier than the new m_start, so the
    // watch counts as running again.
    const auto end = m_stop < m_start ? Clock::now() : m_stop;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - m_start).count();
    return static_cast<float>(static_cast<double>(nanoseconds) / 1e6 / 1e3);
}

void KvStopwatch::logElapsed(const std::string& text) const
{
    KV_LOG(Trace, Clock, text << getElapsedSeconds());
}
} // namespace KV::Util
