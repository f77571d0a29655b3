/*
 * Turns a side into a flat table for playback: one sample range per track, laid end to end, with
 * raw pointers to the audio, plus the preview. The table is built from project data by fromSide;
 * findTrack then maps a playhead position to a track index using the table alone. Samples are not
 * copied, so the buffers must stay alive and unchanged while a layout is in use.
 */
#include "Components/AudioController/KvAudioPlaybackLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Components/ProjectData/Sides/KvSide.h"

namespace KV::Audio
{
KvAudioPlaybackLayout::Source KvAudioPlaybackLayout::sourceOf(const juce::AudioBuffer<float>& buffer, int wanted)
{
    Source source;
    // A buffer marked clear holds no samples worth reading; silence is played.
    if (buffer.getNumChannels() < 1 || buffer.hasBeenCleared())
        return source;
    // Never more than the buffer holds: 1000 wanted from 800 samples gives 800. A mono buffer
    // feeds both sides from one pointer.
    source.available = std::clamp(wanted, 0, buffer.getNumSamples());
    source.left = buffer.getReadPointer(0);
    source.right = buffer.getNumChannels() > 1 ? buffer.getReadPointer(1) : source.left;
    return source;
}

juce::Array<juce::Range<int>> KvAudioPlaybackLayout::makeTrackRanges(const KV::Data::KvSide& side)
{
    juce::Array<juce::Range<int>> ranges;
    std::int64_t sum = 0;
    for (const auto& track : side.getTracksRefConst())
    {
        const int count = track.getSampleCount();
        constexpr std::int64_t int_max = std::numeric_limits<int>::max();
        // The 64-bit sum cannot wrap where an int would. Counts of 1000 and 500 give 0 to 1000 and
        // 1000 to 1500, ends excluded; past the int limit, ranges shrink to length 0.
        const auto start = static_cast<int>(std::clamp<std::int64_t>(sum, 0, int_max));
        const auto length = static_cast<int>(std::clamp<std::int64_t>(count, 0, int_max - start));
        ranges.add(juce::Range<int>(start, start + length));
        sum += count;
    }
    return ranges;
}

std::unique_ptr<KvAudioPlaybackLayout> KvAudioPlaybackLayout::fromSide(const KV::Data::KvSide& side)
{
    auto layout = std::make_unique<KvAudioPlaybackLayout>();
    layout->m_side_sample_count = std::max(0, side.getMetadataRefConst().m_audio_sample_count.get());
    const auto ranges = makeTrackRanges(side);
    const auto& tracks = side.getTracksRefConst();
    layout->m_tracks.reserve(tracks.size());
    // Audio still out of memory (its side is coming back) plays as silence:
    // the layout is made on the message thread, which never reads a file.
    static const KV::Data::KvStereoBuffer nothing;
    for (std::size_t i = 0; i < tracks.size(); ++i)
    {
        const auto range = ranges[static_cast<int>(i)];
        const auto& audio = tracks[i].isAudioInMemory() ? tracks[i].getAudioBufferRefConst() : nothing;
        layout->m_tracks.push_back({range, sourceOf(audio, range.getLength())});
    }
    const auto& preview = side.isGrooveDataInMemory() ? side.getPreviewBufferRefConst() : nothing;
    layout->m_preview = sourceOf(preview, preview.getNumSamples());
    return layout;
}

// Tries the current track first, which spares the scan during steady playback. Positions before
// the first track give 0 and those past the last end give the last index. With ranges ending at
// 1500, position 1600 gives the last track, while exactly 1500 lies in no range and returns
// `current` unchanged.
int KvAudioPlaybackLayout::findTrack(int position, int current) const noexcept
{
    const int n = static_cast<int>(m_tracks.size());
    if (current >= 0 && current < n && m_tracks[static_cast<std::size_t>(current)].range.contains(position))
        return current;
    if (n == 0)
        return position < 0 ? 0 : -1;
    if (position < m_tracks.front().range.getStart())
        return 0;
    if (position > m_tracks.back().range.getEnd())
        return n - 1;
    for (int i = 0; i < n; ++i)
        if (m_tracks[static_cast<std::size_t>(i)].range.contains(position))
            return i;
    return current;
}
} // namespace KV::Audio
