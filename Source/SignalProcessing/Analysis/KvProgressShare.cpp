/*
 * Turns a stage's step count into progress points for its job. The constructor fixes the stage's
 * points from the job's maximum at that moment; report() then adds just the difference to what it
 * has already reported.
 */
#include "SignalProcessing/Analysis/KvProgressShare.h"

#include "Infrastructure/ThreadPool/KvJobControlObject.h"

#include <algorithm>

namespace KV::SignalProcessing
{
namespace
{
std::int64_t pointsOf(const KV::ThreadPool::KvJobControlObject& job_control, int percent)
{
    const std::int64_t maximum = std::max<std::int32_t>(0, job_control.m_progress_max_value.load());
    // Multiplying first in 64 bits keeps the precision: 50 percent of 30 gives 1500 / 100 = 15.
    return maximum * std::clamp(percent, 0, 100) / 100;
}
} // namespace

KvProgressShare::KvProgressShare(KV::ThreadPool::KvJobControlObject& job_control, int percent,
                                 std::int64_t step_count)
    : m_job_control(job_control), m_points(pointsOf(job_control, percent)), m_step_count(std::max<std::int64_t>(0, step_count))
{
}

void KvProgressShare::addPercent(KV::ThreadPool::KvJobControlObject& job_control, int percent)
{
    const auto points = pointsOf(job_control, percent);
    if (points > 0)
        job_control.addProgressValue(static_cast<int>(points));
}

void KvProgressShare::report(std::int64_t steps_done)
{
    const std::int64_t done = std::clamp<std::int64_t>(steps_done, 0, m_step_count);
    // With 50 points over 200 steps, 7 steps reach 350 / 200 = 1 point, and the next report is due
    // at (2 * 200 + 49) / 50 = 8 steps.
    const std::int64_t reached = m_step_count > 0 ? m_points * done / m_step_count : m_points;
    if (reached > m_reported)
    {
        m_job_control.addProgressValue(static_cast<int>(reached - m_reported));
        m_reported = reached;
    }
    // The first step count that reaches one point more.
    if (m_reported >= m_points || m_step_count == 0)
        m_next_step = std::numeric_limits<std::int64_t>::max();
    else
        m_next_step = ((m_reported + 1) * m_step_count + m_points - 1) / m_points;
}
} // namespace KV::SignalProcessing
