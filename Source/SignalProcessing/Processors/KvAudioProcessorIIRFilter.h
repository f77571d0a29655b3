#pragma once

#include <vector>

#include "SignalProcessing/Common/KvBiquadCascade.h"
#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// A cascade of biquad sections of one kind over both channels.
class KvAudioProcessorIIRFilter : public KvAudioProcessor
{
public:
    enum class FilterType : int
    {
        LowPass = 1,
        HighPass = 2,
        LowShelf = 3,
        HighShelf = 4,
        DCBlocker = 5,
        DCBlocker2 = 6
    };

    // Shelves: corner, quality factor and linear gain factor (not decibels).
    KvAudioProcessorIIRFilter(FilterType type, float frequency, float q, float gain);
    // Low and high pass and the DC blockers: order identical sections.
    KvAudioProcessorIIRFilter(FilterType type, float frequency, int order);
    // The DC blockers with their defaults.
    explicit KvAudioProcessorIIRFilter(FilterType type);
    ~KvAudioProcessorIIRFilter() override = default;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processMagnitudes(double sample_rate, const juce::Array<double>& frequencies,
                           juce::Array<double>& magnitudes) const override;

    FilterType getType() const noexcept { return m_type; }
    float getFrequency() const noexcept { return m_frequency; }
    float getQ() const noexcept { return m_q; }
    float getGain() const noexcept { return m_gain; }
    int getOrder() const noexcept { return m_order; }
    const std::vector<juce::IIRCoefficients>& getCoefficients() const noexcept { return m_coefficients; }

private:
    void designSections(double sampleRate);

    FilterType m_type;
    float m_frequency = 12.0f;
    float m_q = 1.0f;
    float m_gain = 1.0f;
    int m_order = 1;
    std::vector<juce::IIRCoefficients> m_coefficients;
    KvBiquadCascade m_setup;
};
} // namespace KV::SignalProcessing
