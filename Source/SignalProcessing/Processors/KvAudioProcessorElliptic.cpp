/*
 * Splits stereo into sum and difference, high-passes the difference and recombines both in the
 * caller's buffer. prepareToPlay must run first, since it computes the coefficients that
 * processBlock and processMagnitudes use.
 */
#include "SignalProcessing/Processors/KvAudioProcessorElliptic.h"

#include <cmath>
#include <numbers>

#include "SignalProcessing/Common/KvFilterResponse.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
KvAudioProcessorElliptic::KvAudioProcessorElliptic(float frequency) : m_frequency(frequency), m_buffer(2, 0) {}

void KvAudioProcessorElliptic::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // First-order high pass, bilinear transform with pre-warping: -3 dB at the corner.
    const float rate = static_cast<float>(sampleRate);
    // The corner must lie below half the sample rate, where the tangent is still positive and
    // finite. For 300 Hz at 48000 Hz, k is 0.01964, c is 0.98074 and the feedback coefficient is
    // -0.96148.
    const float k = std::tan(static_cast<float>(std::numbers::pi * static_cast<double>(m_frequency)
                                                / static_cast<double>(rate)));
    const float c = 1.0f / (k + 1.0f);
    m_filter.setCoefficients(juce::IIRCoefficients(c, -c, 0.0f, 1.0f, (k - 1.0f) * c, 0.0f));

    // An unknown block size, passed as -1, is skipped here; processBlock then sizes the buffer
    // itself.
    if (maximumExpectedSamplesPerBlock > 0)
        m_buffer.setSize(2, maximumExpectedSamplesPerBlock, true, true, true);
}

void KvAudioProcessorElliptic::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() < 2)
    {
        KV_ASSERT(!"The elliptic processor needs two channels.");
        return;
    }
    const int n = buffer.getNumSamples();
    if (m_buffer.getNumSamples() != n)
        m_buffer.setSize(2, n, true, true, true);
    m_buffer.clear();

    // Left 0.8 and right 0.2 give mid 1.0 and side 0.6.
    m_buffer.copyFrom(0, 0, buffer, 0, 0, n);
    m_buffer.addFrom(0, 0, buffer, 1, 0, n);
    m_buffer.copyFrom(1, 0, buffer, 0, 0, n);
    m_buffer.addFrom(1, 0, buffer, 1, 0, n, -1.0f);

    m_filter.processSamples(m_buffer.getWritePointer(1), n);

    // The halves undo the sum and difference: 0.5 * 1.0 + 0.5 * 0.6 is 0.8 again. With the side
    // fully removed, both channels become 0.5.
    buffer.clear();
    buffer.addFrom(0, 0, m_buffer, 0, 0, n, 0.5f);
    buffer.addFrom(0, 0, m_buffer, 1, 0, n, 0.5f);
    buffer.addFrom(1, 0, m_buffer, 0, 0, n, 0.5f);
    buffer.addFrom(1, 0, m_buffer, 1, 0, n, -0.5f);
}

void KvAudioProcessorElliptic::processMagnitudes(double sample_rate, const juce::Array<double>& frequencies,
                                                 juce::Array<double>& magnitudes) const
{
    KV_PRECONDITION(sample_rate > 0);
    const auto coefficients = m_filter.getCoefficients();
    const int count = std::min(frequencies.size(), magnitudes.size());
    for (int i = 0; i < count; ++i)
        magnitudes.getReference(i) *= KvFilterResponse::getMagnitude(coefficients, frequencies[i], sample_rate);
}
} // namespace KV::SignalProcessing
