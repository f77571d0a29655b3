#include "Components/AudioThumbnail/KvAudioThumbnailPool.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>

namespace KV::Waveform
{
KvAudioThumbnailPool::KvAudioThumbnailPool(KvAudioThumbnailType kind, std::int32_t samples_per_millisecond,
                                           Creator creator)
    : m_kind(kind), m_creator(std::move(creator)), m_samples_per_millisecond(samples_per_millisecond)
{
}

std::int32_t KvAudioThumbnailPool::getSamplesPerThumbnailSample() const noexcept
{
    const bool detailed = m_kind == KvAudioThumbnailType::DetailedMaster || m_kind == KvAudioThumbnailType::DetailedPreview;
    // Before a project rate exists the rate per millisecond is 0.
    return detailed ? 1 : std::max<std::int32_t>(1, m_samples_per_millisecond);
}

void KvAudioThumbnailPool::createThumbnail(std::int32_t side_index)
{
    m_thumbnails[side_index] = m_creator(getSamplesPerThumbnailSample());
}

bool KvAudioThumbnailPool::hasThumbnailData(std::int32_t side_index) const
{
    const auto it = m_thumbnails.find(side_index);
    return it != m_thumbnails.end() && it->second != nullptr && it->second->getNumSamplesFinished() > 0;
}

std::shared_ptr<juce::AudioThumbnail> KvAudioThumbnailPool::getThumbnail(std::int32_t side_index)
{
    if (m_thumbnails.find(side_index) == m_thumbnails.end())
        createThumbnail(side_index);
    return m_thumbnails[side_index];
}
} // namespace KV::Waveform
