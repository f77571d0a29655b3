/*
 * Turns an RC network into one biquad, used alike for two channels, and filters audio with it in
 * place. prepareToPlay designs the coefficients for the sample rate, hands them to the cascade and
 * then measures the response at 1 kHz to find the gain that processBlock applies. It has to run
 * before processBlock, and again after releaseResources.
 */
#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"

#include <array>

#include "SignalProcessing/Common/KvFilterResponse.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
namespace
{
// The playback network: two parallel RC sections in series in the feedback
// path (R1 = 883300, C1 = 3.6 nF; R2 = 69000, C2 = 1.1 nF) over Rg to ground,
// H(s) = N(s) / D(s), taken to z by the bilinear transform without pre-warping.
juce::IIRCoefficients designRIAA(KvAudioProcessorRIAAFilter::FilterType type, double sampleRate)
{
    // a follows the rate, 4700 at 96 kHz and 9400 at 48 kHz, while the other component values stay
    // fixed.
    const double a = 4.512e8 / sampleRate; // Rg: 4700 ohm at 96 kHz
    const double d = 6.09477e10 * a * 3.6e-9 * 1.1e-9;
    const double e = 883300 * a * 3.6e-9;
    const double f = a * 69000 * 1.1e-9;
    // The constant is R1 * R2 * (C1 + C2) = 6.09477e10 * 4.7e-9.
    const double G = 286.45419 + f + e;
    const double B = 952300 + a;
    const double l = 883300 * a * 69000 * 3.6e-9 * 1.1e-9;
    const double E = e + f;

    // K is the factor in s = K * (1 - z^-1) / (1 + z^-1). Multiplied out, an s^2 term adds K2 to
    // the outer coefficients and -2 * K2 to the middle one.
    const double K = 2.0 * sampleRate;
    const double K2 = K * K;
    const double N0 = K2 * d + K * G + B;
    const double N1 = 2.0 * B - 2.0 * d * K2;
    const double N2 = K2 * d - K * G + B;
    const double D0 = K * E + K2 * l + a;
    const double D1 = 2.0 * a - 2.0 * l * K2;
    const double D2 = K2 * l - K * E + a;

    // Recording is the reciprocal of playback, so N and D change places. Each set is divided by
    // its own leading denominator term to make that term 1.
    if (type == KvAudioProcessorRIAAFilter::FilterType::RIAAPre)
        return juce::IIRCoefficients(D0 / N0, D1 / N0, D2 / N0, 1.0, N1 / N0, N2 / N0);
    return juce::IIRCoefficients(N0 / D0, N1 / D0, N2 / D0, 1.0, D1 / D0, D2 / D0);
}
} // namespace

KvAudioProcessorRIAAFilter::KvAudioProcessorRIAAFilter(FilterType type) : m_type(type)
{
    KV_ASSERT(type == FilterType::RIAAPre || type == FilterType::RIAAPost);
}

void KvAudioProcessorRIAAFilter::prepareToPlay(double sampleRate, int)
{
    m_coefficients = designRIAA(m_type, sampleRate);

    std::array<double, 10> array{};
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 5; ++i)
            array[static_cast<std::size_t>(channel * 5 + i)] = static_cast<double>(m_coefficients.coefficients[i]);
    m_setup.create(array.data(), 1, 2);

    // processMagnitudes multiplies by m_gain, so a gain left from an earlier call would distort
    // the new one. A measured magnitude of 8 gives a gain of 0.125.
    m_gain = 1.0;
    juce::Array<double> frequency{1000.0};
    juce::Array<double> magnitude{1.0};
    processMagnitudes(sampleRate, frequency, magnitude);
    m_gain = 1.0 / magnitude[0];
}

void KvAudioProcessorRIAAFilter::releaseResources()
{
    m_setup.destroy();
}

void KvAudioProcessorRIAAFilter::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    KV_ASSERT(m_setup.isCreated());
    buffer.applyGain(static_cast<float>(m_gain));
    auto* const* channels = buffer.getArrayOfWritePointers();
    m_setup.process(channels, channels, buffer.getNumChannels(), buffer.getNumSamples());
}

// Multiplies into the values already in magnitudes, so a caller wanting the plain response fills
// them with 1 first. Entries beyond the shorter array stay as they are.
void KvAudioProcessorRIAAFilter::processMagnitudes(double sample_rate, const juce::Array<double>& frequencies,
                                                   juce::Array<double>& magnitudes) const
{
    KV_PRECONDITION(sample_rate > 0);
    const int count = std::min(frequencies.size(), magnitudes.size());
    for (int i = 0; i < count; ++i)
    {
        auto& result = magnitudes.getReference(i);
        result = KvFilterResponse::getMagnitude(m_coefficients, frequencies[i], sample_rate) * m_gain * result;
    }
}
} // namespace KV::SignalProcessing
