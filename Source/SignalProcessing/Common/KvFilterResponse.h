#pragma once

#include <JuceHeader.h>

namespace KV::SignalProcessing
{
// Frequency response of one biquad section.
struct KvFilterResponse
{
    // |(b0 + b1 z + b2 z^2) / (1 + a1 z + a2 z^2)| with z = e^(-j 2 pi f / fs),
    // in double-precision complex arithmetic from the section's
    // single-precision coefficients; NaN when the denominator is exactly zero.
    static double getMagnitude(const juce::IIRCoefficients& section, double frequency, double sampleRate) noexcept;
};
} // namespace KV::SignalProcessing
