/*
 * Passes source audio to a thumbnail in pieces cut at thumbnail-sample boundaries, so a group of
 * samples split between two blocks still arrives in one addBlock call. What a block leaves over
 * waits in m_pending for the next add; flush hands over the last, incomplete group.
 */
#include "Components/AudioThumbnail/KvAudioThumbnailBlockAligner.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>

namespace KV::Waveform
{
// The minimum of 1 keeps the modulo in add from dividing by zero. m_pending is sized from the
// clamped member, which must therefore be declared before it.
KvAudioThumbnailBlockAligner::KvAudioThumbnailBlockAligner(juce::AudioThumbnailBase& thumbnail,
                                                           int samples_per_thumbnail_sample, int number_of_channels)
    : m_thumbnail(thumbnail),
      m_samples_per_thumbnail_sample(std::max(1, samples_per_thumbnail_sample)),
      m_pending(number_of_channels, m_samples_per_thumbnail_sample)
{
}

void KvAudioThumbnailBlockAligner::add(std::int64_t source_position, const juce::AudioBuffer<float>& block,
                                       int number_of_samples)
{
    const int step = m_samples_per_thumbnail_sample;
    const int channels = std::min(m_pending.getNumChannels(), block.getNumChannels());
    number_of_samples = std::clamp(number_of_samples, 0, block.getNumSamples());
    int offset = 0;

    // Blocks must follow each other without gaps: source_position is not compared with the end of
    // the waiting samples.
    if (m_pending_count > 0)
    {
        // Complete the waiting thumbnail sample first.
        const int take = std::min(step - m_pending_count, number_of_samples);
        for (int channel = 0; channel < channels; ++channel)
            m_pending.copyFrom(channel, m_pending_count, block, channel, 0, take);
        m_pending_count += take;
        offset = take;
        if (m_pending_count < step)
            return;
        m_thumbnail.addBlock(m_pending_position, m_pending, 0, step);
        m_pending_count = 0;
    }
    else
    {
        // A source that does not start on a thumbnail sample is handed over
        // up to the next boundary on its own.
        const int misalignment = static_cast<int>(source_position % step);
        if (misalignment != 0)
        {
            const int head = std::min(step - misalignment, number_of_samples);
            m_thumbnail.addBlock(source_position, block, 0, head);
            offset = head;
        }
    }

    const int remaining = number_of_samples - offset;
    // With a step of 44, a first block of 2048 at position 0 passes on 2024 and keeps 24; the next
    // block gives its first 20 to complete them.
    const int whole = remaining - remaining % step;
    if (whole > 0)
        m_thumbnail.addBlock(source_position + offset, block, offset, whole);

    const int rest = remaining - whole;
    if (rest > 0)
    {
        for (int channel = 0; channel < channels; ++channel)
            m_pending.copyFrom(channel, 0, block, channel, offset + whole, rest);
        m_pending_count = rest;
        m_pending_position = source_position + offset + whole;
    }
}

// Needed after the last add, or the waiting tail never reaches the thumbnail.
void KvAudioThumbnailBlockAligner::flush()
{
    if (m_pending_count == 0)
        return;
    m_thumbnail.addBlock(m_pending_position, m_pending, 0, m_pending_count);
    m_pending_count = 0;
}
} // namespace KV::Waveform
