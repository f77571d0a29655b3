#pragma once

#include "Components/AudioThumbnail/KvAudioThumbnailType.h"
#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace KV::Data
{
class KvSide;
}

namespace KV::Waveform
{
using KvAudioThumbnailJobFinishFunctor = std::function<void()>;

// Everything one thumbnail job works on; the job takes a copy when it starts.
struct KvAudioThumbnailJobData
{
    // Keeps the overview alive while the job fills it.
    std::shared_ptr<juce::AudioThumbnail> thumbnail;
    KvAudioThumbnailType type = KvAudioThumbnailType::Master;
    KV::ThreadPool::KvJobId job_id;
    std::int32_t wave_sample_count = 0;
    std::int32_t block_size = 0;
    // Next position in the source, advanced after every block.
    std::int32_t samples_added = 0;
    std::int32_t side_index = 0;
    KV::Data::KvSide& side;
    KvAudioThumbnailJobFinishFunctor finish_functor;
    // Of the thumbnail: master blocks are handed over on its sample boundaries.
    std::int32_t samples_per_thumbnail_sample = 1;
    // Releases of the group's job lock when the side was read: any other
    // count at the job's start means the side may have changed or gone.
    std::uint64_t job_lock_releases = 0;
};
} // namespace KV::Waveform
