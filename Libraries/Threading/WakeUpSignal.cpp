/*
 * Pairs a counter with a condition variable, so that a notification sent before the wait begins is
 * not lost.
 */
#include "Threading/WakeUpSignal.h"

namespace Orlisk::Lib::Threading
{
std::uint64_t WakeUpSignal::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

void WakeUpSignal::notifyAll()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }
    m_condition.notify_all();
}

void WakeUpSignal::waitFor(std::uint64_t seen, std::chrono::milliseconds step) const
{
    std::unique_lock lock(m_mutex);
    // With seen at 4 and the count already 5 this returns at once; a spurious wake-up does not end
    // the wait.
    m_condition.wait_for(lock, step, [this, seen] { return m_count != seen; });
}
} // namespace Orlisk::Lib::Threading
