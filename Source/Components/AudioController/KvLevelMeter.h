#pragma once

#include <atomic>
#include <cstdint>

namespace KV::Audio
{
// One channel's VU level (two smoothing stages, four samples per step) with
// a peak hold of two seconds that then falls by 0.97 per processed block.
// process() runs on the audio thread; the readings and reset() may come from
// another thread at the same time.
class KvLevelMeter
{
public:
    KvLevelMeter() { prepare(0.0); }

    void prepare(double sample_rate);
    // Only complete groups of four samples are measured.
    void process(const float* samples, int count) noexcept;
    // The largest level since the previous read; starts a new maximum.
    float readVU() noexcept;
    float readPeakHold() const noexcept;
    // Whether a sample beyond full scale (magnitude above 1.0) passed since
    // the previous read; starts anew.
    bool readClipped() noexcept { return m_clipped.exchange(false); }
    // Readings drop to 0 at once; the smoothing state follows with the next block.
    void reset() noexcept;

private:
    float m_z1 = 0.0f;
    float m_z2 = 0.0f;
    std::atomic<float> m_max{0.0f};
    std::atomic<bool> m_clipped{false};
    std::atomic<bool> m_reset_pending{true};
    std::atomic<bool> m_state_reset_requested{false};
    float m_omega = 0.0f;
    float m_gain = 2.3565f;
    std::int32_t m_hold_samples = 0;
    std::atomic<float> m_hold_value{0.0f};
    std::int32_t m_hold_counter = 0;
};
} // namespace KV::Audio
