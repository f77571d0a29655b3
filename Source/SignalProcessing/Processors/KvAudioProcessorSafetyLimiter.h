#pragma once

#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// Silences every sample above the threshold in magnitude, and every NaN or
// infinite sample, so that no such value reaches a played or exported file.
class KvAudioProcessorSafetyLimiter : public KvAudioProcessor
{
public:
    explicit KvAudioProcessorSafetyLimiter(float thresholdDecibels);
    ~KvAudioProcessorSafetyLimiter() override = default;

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // The linear threshold.
    float getThreshold() const noexcept { return m_threshold; }

private:
    float m_threshold;
};
} // namespace KV::SignalProcessing
