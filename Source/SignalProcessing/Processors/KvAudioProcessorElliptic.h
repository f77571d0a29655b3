#pragma once

#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// Low frequencies made mono: the side signal (left - right) runs through a
// first-order high pass at the corner, the mid signal passes untouched.
class KvAudioProcessorElliptic : public KvAudioProcessor
{
public:
    explicit KvAudioProcessorElliptic(float frequency);
    ~KvAudioProcessorElliptic() override = default;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The response applied to the side signal.
    void processMagnitudes(double sample_rate, const juce::Array<double>& frequencies,
                           juce::Array<double>& magnitudes) const override;

    float getFrequency() const noexcept { return m_frequency; }

private:
    float m_frequency;
    juce::IIRFilter m_filter;
    juce::AudioBuffer<float> m_buffer; // mid, side
};
} // namespace KV::SignalProcessing
