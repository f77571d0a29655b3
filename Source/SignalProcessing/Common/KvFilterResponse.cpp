/*
 * Evaluates a biquad section's transfer function at one point of the unit circle and returns its
 * magnitude.
 */
#include "SignalProcessing/Common/KvFilterResponse.h"

#include <complex>
#include <limits>
#include <numbers>

namespace KV::SignalProcessing
{
double KvFilterResponse::getMagnitude(const juce::IIRCoefficients& section, double frequency,
                                      double sampleRate) noexcept
{
    const double omega = 2.0 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> z = std::polar(1.0, -omega);
    // JUCE stores b0, b1, b2, a1, a2 already divided by a0. At frequency 0, z is 1 and the gain is
    // |(b0 + b1 + b2) / (1 + a1 + a2)|.
    const auto* c = section.coefficients;
    const std::complex<double> numerator = static_cast<double>(c[0]) + static_cast<double>(c[1]) * z
                                           + static_cast<double>(c[2]) * z * z;
    const std::complex<double> denominator = 1.0 + static_cast<double>(c[3]) * z + static_cast<double>(c[4]) * z * z;
    if (denominator.real() == 0.0 && denominator.imag() == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return std::abs(numerator / denominator);
}
} // namespace KV::SignalProcessing
