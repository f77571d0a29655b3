/*
 * Reduces blocks of samples to a smoothed level and a peak hold. process() publishes both as
 * atomics for other threads; those threads never write the smoothing state but set flags that the
 * next process() call takes up. prepare() writes the plain fields directly, so it must not overlap
 * with process().
 */
#include "Components/AudioController/KvLevelMeter.h"

#include <algorithm>
#include <cmath>

namespace KV::Audio
{
void KvLevelMeter::prepare(double sample_rate)
{
    m_z1 = 0.0f;
    m_z2 = 0.0f;
    m_max.store(0.0f);
    m_clipped.store(false);
    m_reset_pending.store(true);
    m_state_reset_requested.store(false);
    m_omega = sample_rate > 0.0 ? static_cast<float>(static_cast<double>(11.1f) / sample_rate) : 0.0f;
    m_gain = 2.3565f;
    m_hold_samples = static_cast<std::int32_t>(sample_rate) * 2;
    m_hold_value.store(0.0f);
    m_hold_counter = 0;
}

void KvLevelMeter::process(const float* samples, int count) noexcept
{
    if (m_state_reset_requested.exchange(false))
    {
        m_z1 = 0.0f;
        m_z2 = 0.0f;
    }
    // The maximum carries over from block to block until a reading has asked for a new one.
    float m = m_reset_pending.exchange(false) ? 0.0f : m_max.load(std::memory_order_relaxed);
    // Floored, so hours without a new peak cannot wrap the counter.
    m_hold_counter = std::max(m_hold_counter - std::max(count, 0), -1);

    // Every sample counts here, also those of an incomplete group.
    for (int i = 0; i < count; ++i)
        if (std::fabs(samples[i]) > 1.0f)
        {
            m_clipped.store(true, std::memory_order_relaxed);
            break;
        }

    // A block of 10 samples gives 2 groups; its last 2 samples do not enter the level.
    const int groups = std::max(count, 0) / 4;
    for (int g = 0; g < groups; ++g)
    {
        const float t = 0.5f * m_z2;
        for (int k = 0; k < 4; ++k)
            m_z1 = m_z1 + m_omega * (std::fabs(samples[4 * g + k]) - t - m_z1);
        // The second stage moves once per group, hence the fourfold step.
        m_z2 = m_z2 + 4.0f * m_omega * (m_z1 - m_z2);
        m = std::max(m_z2, m);
    }
    // The tiny offset keeps the decaying state out of slow denormal numbers during silence.
    m_z2 += 1e-10f;
    m_max.store(m, std::memory_order_relaxed);

    const float hold = m_hold_value.load(std::memory_order_relaxed);
    if (m > hold)
    {
        m_hold_value.store(m, std::memory_order_relaxed);
        m_hold_counter = m_hold_samples;
    }
    else if (m_hold_counter < 0)
    {
        // After the hold time 1.0 falls to 0.97, then 0.9409, so the speed depends on the block
        // length.
        m_hold_value.store(hold * 0.97f, std::memory_order_relaxed);
    }
}

float KvLevelMeter::readVU() noexcept
{
    m_reset_pending.store(true);
    return m_gain * m_max.load(std::memory_order_relaxed);
}

float KvLevelMeter::readPeakHold() const noexcept
{
    return m_gain * m_hold_value.load(std::memory_order_relaxed);
}

void KvLevelMeter::reset() noexcept
{
    m_max.store(0.0f);
    m_clipped.store(false);
    m_hold_value.store(0.0f);
    m_reset_pending.store(true);
    m_state_reset_requested.store(true);
}
} // namespace KV::Audio
