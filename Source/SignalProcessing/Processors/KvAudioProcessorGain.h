/*
 * Applies one fixed gain to a buffer in place. The factor is set at construction and no block
 * depends on an earlier one, so preparing and releasing have nothing to do.
 */
#pragma once

#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// Scales the signal by a gain given in decibels.
class KvAudioProcessorGain : public KvAudioProcessor
{
public:
    explicit KvAudioProcessorGain(float gainDecibels);
    ~KvAudioProcessorGain() override = default;

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processMagnitudes(double sampleRate, const juce::Array<double>& frequencies,
                           juce::Array<double>& magnitudes) const override;

    // The linear factor.
    float getGain() const noexcept { return m_gain; }

private:
    // Holds 10^(dB / 20) and not the decibels passed in, so 0 dB is stored as 1.0.
    float m_gain;
};
} // namespace KV::SignalProcessing
