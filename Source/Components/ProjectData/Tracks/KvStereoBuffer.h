#pragma once

#include <JuceHeader.h>

#include <cstdint>

namespace KV::Data
{
// Two-channel float audio of a track or a side's preview. Channel 0 is left,
// channel 1 right. It has no move of its own: an owner that is moved copies
// its audio unless it moves the base buffer itself, as a track does.
class KvStereoBuffer : public juce::AudioBuffer<float>
{
public:
    static constexpr int ChannelCount = 2;

    KvStereoBuffer() : juce::AudioBuffer<float>(ChannelCount, 0) {}
    KvStereoBuffer(const KvStereoBuffer& other) : juce::AudioBuffer<float>(other) {}
    KvStereoBuffer& operator=(const KvStereoBuffer& other)
    {
        juce::AudioBuffer<float>::operator=(other);
        return *this;
    }
    ~KvStereoBuffer() = default;

    // Grows or shrinks to `samples` frames, keeping what fits and clearing what is added.
    void resizeKeeping(int samples) { setSize(ChannelCount, samples, true, true, false); }

    // Channels × samples × 4 bytes.
    std::int64_t getSizeInBytes() const noexcept
    {
        return static_cast<std::int64_t>(getNumChannels()) * getNumSamples() * static_cast<std::int64_t>(sizeof(float));
    }
};
} // namespace KV::Data
