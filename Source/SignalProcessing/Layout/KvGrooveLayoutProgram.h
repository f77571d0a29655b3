#pragma once

#include <functional>
#include <vector>

#include <JuceHeader.h>

namespace KV::Data
{
class KvAudioEffectsContainer;
class KvSide;
} // namespace KV::Data

namespace KV::SignalProcessing
{
// What a layout needs of the side it lays out: its tracks in order, its
// effects, its length and label, and where the used capacity goes.
struct KvGrooveLayoutProgram
{
    struct Track
    {
        // The track's two-channel audio; its length is what gets written.
        const juce::AudioBuffer<float>* audio = nullptr;
        // The track's SampleCount: places the marker at its end.
        int sample_count = 0;
        // May be null: no track effects.
        const KV::Data::KvAudioEffectsContainer* effects = nullptr;
    };

    std::vector<Track> tracks;
    // May be null: no side effects.
    const KV::Data::KvAudioEffectsContainer* side_effects = nullptr;
    // The side's AudioSampleCount: the program samples of the groove.
    int audio_sample_count = 0;
    juce::String label;
    std::function<void(double)> set_used_capacity;

    // The side's tracks, effects, AudioSampleCount and label; the used
    // capacity goes to its metadata. The side must outlive the program.
    static KvGrooveLayoutProgram fromSide(KV::Data::KvSide& side);
};
} // namespace KV::SignalProcessing
