#pragma once

#include "Components/AudioThumbnail/KvAudioThumbnailType.h"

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
// The thumbnails of one overview kind: made on demand, one per side, and kept
// with the side's data (see KvSideOverviews).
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
    // A new empty thumbnail, kept with the side in place of its old one.
    std::shared_ptr<juce::AudioThumbnail> createThumbnail(const KV::Data::KvSide& side);
    // Whether the side keeps a thumbnail of this kind that is made whole.
    bool hasThumbnailData(const KV::Data::KvSide& side) const;
    // The side's thumbnail, created first when it keeps none.
    std::shared_ptr<juce::AudioThumbnail> getThumbnail(const KV::Data::KvSide& side);
    // Bytes of the side's thumbnail of this kind once made.
    std::int64_t getMemorySize(const KV::Data::KvSide& side) const;
    // Samples of the side's audio this kind is made of.
    std::int64_t getSourceSamples(const KV::Data::KvSide& side) const;
    bool isMasterKind() const noexcept;

private:
    KvAudioThumbnailType m_kind;
    Creator m_creator;
    std::int32_t m_samples_per_millisecond;
};
} // namespace KV::Waveform
