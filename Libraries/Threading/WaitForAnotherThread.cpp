/*
 * Runs a polling loop: test the condition, run the action, pause, check the time limit. The pause
 * is a plain sleep or, with a wake-up signal, a wait that a notification can end early.
 */
#include "Threading/WaitForAnotherThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Logging/KvLog.h"

namespace Orlisk::Lib::Threading
{
WaitForAnotherThread::WaitForAnotherThread(std::function<bool()> condition, SourceLocationInfo location,
                                           int sleep_ms, int timeout_ms)
    : m_condition(std::move(condition)), m_location(std::move(location)), m_sleep_ms(sleep_ms), m_timeout_ms(timeout_ms)
{
}

WaitForAnotherThread::WaitForAnotherThread(std::function<bool()> condition, SourceLocationInfo location,
                                           int sleep_ms, int timeout_ms, const WakeUpSignal& wake_up)
    : WaitForAnotherThread(std::move(condition), std::move(location), sleep_ms, timeout_ms)
{
    // Only the address is kept, so the signal must outlive this object.
    m_wake_up = &wake_up;
}

void WaitForAnotherThread::wait(std::function<void()> action)
{
    ORLISK_LOG(Trace, General, m_location.getShortText() << ": Before while loop");
    const auto start = std::chrono::steady_clock::now();
    long long elapsed = 0;
    for (;;)
    {
        // Read before the test: a notification after it cuts the pause short.
        const std::uint64_t seen = m_wake_up != nullptr ? m_wake_up->count() : 0;
        if (!m_condition())
            break;
        // Runs once per round in which the condition still holds, and not at all when it is false
        // from the start.
        action();
        if (m_wake_up != nullptr)
        {
            // A negative pause is raised to 0, which tests the signal without sleeping.
            m_wake_up->waitFor(seen, std::chrono::milliseconds(std::max(m_sleep_ms, 0)));
            elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        }
        else
        {
            if (m_sleep_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_sleep_ms));
            elapsed += m_sleep_ms;
        }
        // The limit must be exceeded, not just reached: with pauses of 10 ms and a limit of 20 and
        // no signal, elapsed goes 10, 20, 30 and the loop ends after the third pause.
        if (m_timeout_ms > 0 && elapsed > m_timeout_ms)
            break;
    }
    ORLISK_LOG(Trace, General, m_location.getShortText() << ": After while loop");
}
} // namespace Orlisk::Lib::Threading
