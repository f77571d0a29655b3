#include "SignalProcessing/Processors/KvAudioProcessorIntegrator.h"

#include "SignalProcessing/Common/KvVectorOperations.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
void KvAudioProcessorIntegrator::prepareToPlay(double sampleRate, int)
{
    // 1 / 15.257... per sample at 96 kHz, scaled so that the result is the same
    // multiple of the time integral at every sample rate.
    m_weight = static_cast<float>(1.0 / ((sampleRate * 15.257051688269266) / 96000.0));
    restart();
}

void KvAudioProcessorIntegrator::releaseResources()
{
    restart();
}

void KvAudioProcessorIntegrator::restart() noexcept
{
    m_sums.fill(0.0);
    m_started = false;
}

void KvAudioProcessorIntegrator::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    KV_ASSERT(buffer.getNumChannels() <= kMaxChannels);
    const int channels = std::min(buffer.getNumChannels(), kMaxChannels);
    const int n = buffer.getNumSamples();
    if (channels <= 0 || n <= 0)
        return;
    auto* const* data = buffer.getArrayOfWritePointers();
    if (m_started)
    {
        KvVectorOperations::continueRunningSum(data, data, channels, n, m_weight, m_sums.data());
        return;
    }
    // The very first input sample does not enter the sum; the first output is 0.
    std::array<float*, kMaxChannels> rest{};
    for (int c = 0; c < channels; ++c)
    {
        data[c][0] = 0.0f;
        rest[static_cast<std::size_t>(c)] = data[c] + 1;
    }
    KvVectorOperations::continueRunningSum(rest.data(), rest.data(), channels, n - 1, m_weight, m_sums.data());
    m_started = true;
}
} // namespace KV::SignalProcessing
