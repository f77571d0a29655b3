#pragma once

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdint>

namespace KV::Waveform
{
// Hands consecutive blocks of audio to a thumbnail so that every hand-over
// starts on one of its thumbnail samples. The thumbnail reduces each block
// from its first thumbnail sample on; a block that starts inside a thumbnail
// sample would shift the block's overview and overwrite the peak of the
// samples before it. Samples short of a whole thumbnail sample wait for the
// next block (or flush()).
class KvAudioThumbnailBlockAligner
{
public:
    KvAudioThumbnailBlockAligner(juce::AudioThumbnailBase& thumbnail, int samples_per_thumbnail_sample,
                                 int number_of_channels = 2);

    // The block's samples continue the source at source_position.
    void add(std::int64_t source_position, const juce::AudioBuffer<float>& block, int number_of_samples);
    // Hands over the samples that are still waiting.
    void flush();

private:
    juce::AudioThumbnailBase& m_thumbnail;
    const int m_samples_per_thumbnail_sample;
    juce::AudioBuffer<float> m_pending;
    int m_pending_count = 0;
    std::int64_t m_pending_position = 0;
};
} // namespace KV::Waveform
