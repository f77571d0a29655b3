#pragma once

#include <atomic>
#include <cstdint>

namespace KV::Audio
{
// The project's sample rate for the whole process. Only rates from the
// configured list of supported rates are accepted.
class KvSampleRateHandler
{
public:
    // Stores a supported rate and announces it (ProjectSampleRateChanged);
    // returns whether it was accepted.
    static bool setSampleRate(double sample_rate);
    // Whether the rate is one of the configured supported rates.
    static bool isSupported(double sample_rate);

    // The project rate, or -1.0 while none has been set.
    static double getSampleRate() noexcept { return m_sample_rate.load(std::memory_order_acquire); }
    // The project rate in whole samples per millisecond (half-way values go
    // to the even one); 0 while no rate is set.
    static std::int32_t getSamplesPerMillisecond() noexcept;

private:
    // Read by the audio and processing threads while written rarely: an atomic
    // keeps those reads whole. -1.0 stands for "no rate yet".
    static inline std::atomic<double> m_sample_rate{-1.0};
};
} // namespace KV::Audio
