#include "SignalProcessing/Processors/KvAudioProcessorSafetyLimiter.h"

#include <cmath>
#include <limits>

namespace KV::SignalProcessing
{
KvAudioProcessorSafetyLimiter::KvAudioProcessorSafetyLimiter(float thresholdDecibels)
    : m_threshold(std::pow(10.0f, thresholdDecibels / 20.0f))
{
}

void KvAudioProcessorSafetyLimiter::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // One comparison keeps a sample: it fails for NaN, and an infinite
    // threshold is capped so that infinities fail it too.
    const float limit = std::min(m_threshold, std::numeric_limits<float>::max());
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer(c);
        for (int i = 0; i < n; ++i)
            samples[i] = std::abs(samples[i]) <= limit ? samples[i] : 0.0f;
    }
}
} // namespace KV::SignalProcessing
