#pragma once

#include <array>

#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// Integrates each channel over time: a weighted running sum whose first
// output after prepareToPlay is 0. The sum continues from block to block, so
// the tracks of a side form one continuous groove without a step at a join.
class KvAudioProcessorIntegrator : public KvAudioProcessor
{
public:
    static constexpr int kMaxChannels = 2;

    KvAudioProcessorIntegrator() = default;
    ~KvAudioProcessorIntegrator() override = default;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    float getWeight() const noexcept { return m_weight; }

private:
    void restart() noexcept;

    float m_weight = 0.0f;
    std::array<double, kMaxChannels> m_sums{};
    bool m_started = false;
};
} // namespace KV::SignalProcessing
