/*
 * Finds, makes and measures the overviews of one kind for a side. The pool holds no thumbnails
 * itself: each side's overview store keeps them under the kind's number, so pools of different
 * kinds serve the same side without replacing each other's entries. A thumbnail starts empty, and
 * hasThumbnailData() tells whether it has been filled.
 */
#include "Components/AudioThumbnail/KvAudioThumbnailPool.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>

#include "Components/ProjectData/Sides/KvSide.h"

namespace KV::Waveform
{
KvAudioThumbnailPool::KvAudioThumbnailPool(KvAudioThumbnailType kind, std::int32_t samples_per_millisecond,
                                           Creator creator)
    : m_kind(kind), m_creator(std::move(creator)), m_samples_per_millisecond(samples_per_millisecond)
{
}

std::int32_t KvAudioThumbnailPool::getSamplesPerThumbnailSample() const noexcept
{
    // With 44 samples per millisecond, a Master pool gives 44 and a DetailedMaster pool 1.
    const bool detailed = m_kind == KvAudioThumbnailType::DetailedMaster || m_kind == KvAudioThumbnailType::DetailedPreview;
    // Before a project rate exists the rate per millisecond is 0.
    return detailed ? 1 : std::max<std::int32_t>(1, m_samples_per_millisecond);
}

bool KvAudioThumbnailPool::isMasterKind() const noexcept
{
    return m_kind == KvAudioThumbnailType::Master || m_kind == KvAudioThumbnailType::DetailedMaster;
}

std::int64_t KvAudioThumbnailPool::getSourceSamples(const KV::Data::KvSide& side) const
{
    // A negative count becomes 0, so the size computed from it never starts from a negative
    // length.
    return std::max(0, isMasterKind() ? side.getMetadataRefConst().m_audio_sample_count.get()
                                      : side.getPreviewSampleCount());
}

std::int64_t KvAudioThumbnailPool::getMemorySize(const KV::Data::KvSide& side) const
{
    return KV::Data::KvSideOverviews::getMemorySizeOf(getSourceSamples(side), getSamplesPerThumbnailSample());
}

std::shared_ptr<juce::AudioThumbnail> KvAudioThumbnailPool::createThumbnail(const KV::Data::KvSide& side)
{
    auto thumbnail = m_creator(getSamplesPerThumbnailSample());
    // The thumbnail is still empty here, so its size is worked out from the side's sample count.
    side.getOverviews().keep(static_cast<int>(m_kind), thumbnail, getMemorySize(side));
    return thumbnail;
}

bool KvAudioThumbnailPool::hasThumbnailData(const KV::Data::KvSide& side) const
{
    // A thumbnail that was never filled counts as fully loaded: it must hold samples too.
    const auto thumbnail = side.getOverviews().find(static_cast<int>(m_kind));
    // The null check must come first, as a side may keep no thumbnail of this kind.
    return thumbnail != nullptr && thumbnail->getNumSamplesFinished() > 0 && thumbnail->isFullyLoaded();
}

std::shared_ptr<juce::AudioThumbnail> KvAudioThumbnailPool::getThumbnail(const KV::Data::KvSide& side)
{
    if (auto thumbnail = side.getOverviews().find(static_cast<int>(m_kind)))
        return thumbnail;
    return createThumbnail(side);
}
} // namespace KV::Waveform
