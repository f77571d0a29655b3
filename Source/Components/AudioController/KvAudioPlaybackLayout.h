#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

#include "SignalProcessing/Processors/KvAudioProcessorChain.h"

namespace KV::Data
{
class KvSide;
}

namespace KV::Audio
{
// What the audio thread reads of the current side, taken on the message
// thread while the side cannot change (the state machine rests in the disc
// layout state): the side's length, each track's range within the side and
// where its audio lies, the analog preview, and the effect chains. Every
// count is what the buffers really hold, so rendering never reads past them.
class KvAudioPlaybackLayout
{
public:
    struct Source
    {
        const float* left = nullptr;
        const float* right = nullptr;
        // Samples readable through both pointers.
        int available = 0;
    };

    struct Track
    {
        // Half-open range [start, end) within the side.
        juce::Range<int> range;
        Source audio;
    };

    static std::unique_ptr<KvAudioPlaybackLayout> fromSide(const KV::Data::KvSide& side);
    // The ranges of the side's tracks in order, each as long as its sample
    // count (negative counts as 0).
    static juce::Array<juce::Range<int>> makeTrackRanges(const KV::Data::KvSide& side);

    // The track whose range holds `position`, following on from `current`
    // (which stays when it holds the position): before the first range the
    // first track, beyond the last the last track, with no tracks -1.
    int findTrack(int position, int current) const noexcept;

    int getSideSampleCount() const noexcept { return m_side_sample_count; }
    const std::vector<Track>& getTracks() const noexcept { return m_tracks; }
    const Source& getPreview() const noexcept { return m_preview; }

private:
    static Source sourceOf(const juce::AudioBuffer<float>& buffer, int wanted);

    int m_side_sample_count = 0;
    std::vector<Track> m_tracks;
    Source m_preview;
};

// One prepared chain per track of the side, in track order.
using KvAudioTrackChains = std::vector<KV::SignalProcessing::KvAudioProcessorChain>;
} // namespace KV::Audio
