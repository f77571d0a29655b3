/*
 * Turns the byte counts of several reading threads into whole percents, passing each on at most
 * once, and hands on the question whether the load should stop.
 */
#include "Components/ProjectData/Sides/KvSideLoadMonitor.h"

#include <algorithm>
#include <utility>

namespace KV::Data
{
KvSideLoadMonitor::KvSideLoadMonitor(std::int64_t total_bytes, Progress progress, StopAsked stop_asked)
    : m_total_bytes(std::max<std::int64_t>(1, total_bytes)),
      m_progress(std::move(progress)),
      m_stop_asked(std::move(stop_asked))
{
}

void KvSideLoadMonitor::addBytes(std::int64_t bytes)
{
    const std::int64_t read = m_read_bytes.fetch_add(bytes) + bytes;
    const int percent = static_cast<int>(std::min<std::int64_t>(100, read * 100 / m_total_bytes));
    // Each percent is told once, whichever thread gets there first.
    int reported = m_reported_percent.load();
    while (percent > reported)
    {
        // A failed exchange loads the newer value into reported, so the loop ends once another
        // thread has told this percent or a higher one.
        if (m_reported_percent.compare_exchange_weak(reported, percent))
        {
            if (m_progress)
                m_progress(percent);
            return;
        }
    }
}

bool KvSideLoadMonitor::shouldStop() const
{
    return m_stop_asked && m_stop_asked();
}
} // namespace KV::Data
