#include "Threading/WaitForAnotherThread.h"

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

void WaitForAnotherThread::wait(std::function<void()> action)
{
    ORLISK_LOG(Trace, General, m_location.getShortText() << ": Before while loop");
    long long elapsed = 0;
    for (;;)
    {
        if (!m_condition())
            break;
        action();
        if (m_sleep_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_sleep_ms));
        elapsed += m_sleep_ms;
        if (m_timeout_ms > 0 && elapsed > m_timeout_ms)
            break;
    }
    ORLISK_LOG(Trace, General, m_location.getShortText() << ": After while loop");
}
} // namespace Orlisk::Lib::Threading
