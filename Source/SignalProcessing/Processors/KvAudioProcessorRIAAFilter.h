#pragma once

#include "SignalProcessing/Common/KvBiquadCascade.h"
#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// RIAA recording (pre-emphasis) or playback (post-emphasis) characteristic:
// one biquad from the analogue network by the bilinear transform, scaled to
// 0 dB at 1 kHz at every sample rate.
class KvAudioProcessorRIAAFilter : public KvAudioProcessor
{
public:
    enum class FilterType : int
    {
        RIAAPre = 1,
        RIAAPost = 2
    };

    explicit KvAudioProcessorRIAAFilter(FilterType type);
    ~KvAudioProcessorRIAAFilter() override = default;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processMagnitudes(double sample_rate, const juce::Array<double>& frequencies,
                           juce::Array<double>& magnitudes) const override;

    FilterType getType() const noexcept { return m_type; }
    double getGain() const noexcept { return m_gain; }
    const juce::IIRCoefficients& getCoefficients() const noexcept { return m_coefficients; }

private:
    FilterType m_type;
    double m_gain = 1.0;
    juce::IIRCoefficients m_coefficients;
    KvBiquadCascade m_setup;
};
} // namespace KV::SignalProcessing
