#pragma once

#include "Components/AudioThumbnail/KvAudioThumbnailType.h"

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace KV::Waveform
{
// The thumbnails of one overview kind, one per side, made on demand.
class KvAudioThumbnailPool
{
public:
    // Source samples per thumbnail sample in, a new empty thumbnail out.
    using Creator = std::function<std::shared_ptr<juce::AudioThumbnail>(std::int32_t)>;

    KvAudioThumbnailPool(KvAudioThumbnailType kind, std::int32_t samples_per_millisecond, Creator creator);

    KvAudioThumbnailType getKind() const noexcept { return m_kind; }
    // Samples per millisecond for the plain kinds, 1 for the detailed ones;
    // never below 1 (the thumbnail divides by it).
    std::int32_t getSamplesPerThumbnailSample() const noexcept;
    void createThumbnail(std::int32_t side_index);
    bool hasThumbnailData(std::int32_t side_index) const;
    std::shared_ptr<juce::AudioThumbnail> getThumbnail(std::int32_t side_index);

private:
    KvAudioThumbnailType m_kind;
    Creator m_creator;
    std::map<std::int32_t, std::shared_ptr<juce::AudioThumbnail>> m_thumbnails;
    std::int32_t m_samples_per_millisecond;
};
} // namespace KV::Waveform
