#pragma once

#include <cstdint>
#include <limits>

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::SignalProcessing
{
// One stage's part of a job's progress: `percent` of the job's maximum,
// spread evenly over the stage's steps. The parts of all stages add up to at
// most the maximum, so a job never reports more than it may, whatever the
// number of steps.
class KvProgressShare
{
public:
    KvProgressShare(KV::ThreadPool::KvJobControlObject& job_control, int percent, std::int64_t step_count);

    // Reports what the first `steps_done` steps reach; cheap when nothing new is reached.
    void advanceTo(std::int64_t steps_done)
    {
        if (steps_done >= m_next_step)
            report(steps_done);
    }

    // Reports the rest of the share.
    void finish() { report(m_step_count); }

    // Adds `percent` of the job's maximum at once.
    static void addPercent(KV::ThreadPool::KvJobControlObject& job_control, int percent);

private:
    void report(std::int64_t steps_done);

    KV::ThreadPool::KvJobControlObject& m_job_control;
    std::int64_t m_points;
    std::int64_t m_step_count;
    std::int64_t m_reported = 0;
    std::int64_t m_next_step = 0;
};
} // namespace KV::SignalProcessing
