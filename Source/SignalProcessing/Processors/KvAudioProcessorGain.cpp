/*
 * Converts decibels to a linear factor once, at construction, and multiplies samples and
 * magnitudes by it: -20 dB gives 0.1.
 */
#include "SignalProcessing/Processors/KvAudioProcessorGain.h"

#include <cmath>

#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
KvAudioProcessorGain::KvAudioProcessorGain(float gainDecibels) : m_gain(std::pow(10.0f, gainDecibels / 20.0f)) {}

void KvAudioProcessorGain::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain(m_gain);
}

void KvAudioProcessorGain::processMagnitudes(double, const juce::Array<double>& frequencies,
                                             juce::Array<double>& magnitudes) const
{
    // The frequencies serve just for this check, as the gain is the same at all of them.
    KV_PRECONDITION(frequencies.size() == magnitudes.size());
    for (auto& magnitude : magnitudes)
        magnitude *= m_gain;
}
} // namespace KV::SignalProcessing
