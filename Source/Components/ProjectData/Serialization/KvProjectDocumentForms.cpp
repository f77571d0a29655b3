#include "Components/ProjectData/Serialization/KvProjectDocumentForms.h"

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Serialization/KvJsonList.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Sides/KvSideMetadata.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
void save(cereal::JSONOutputArchive& archive, const KvSideMetadata& metadata, std::uint32_t)
{
    archive(metadata.m_side_label, metadata.m_audio_sample_count, metadata.m_used_capacity);
}

void load(cereal::JSONInputArchive& archive, KvSideMetadata& metadata, std::uint32_t)
{
    archive(metadata.m_side_label, metadata.m_audio_sample_count, metadata.m_used_capacity);
}

void save(cereal::JSONOutputArchive& archive, const KvTrack& track, std::uint32_t)
{
    archive(track.TrackTitle, track.MasterFile, track.StartSample, track.SampleCount,
            cereal::make_nvp("effects", track.getEffectsContainerRefConst()));
}

void load(cereal::JSONInputArchive& archive, KvTrack& track, std::uint32_t)
{
    archive(track.TrackTitle, track.MasterFile, track.StartSample, track.SampleCount,
            cereal::make_nvp("effects", track.getEffectsContainerRef()));
}

void save(cereal::JSONOutputArchive& archive, const KvSide& side, std::uint32_t)
{
    archive(cereal::make_nvp("metadata", side.getMetadataRefConst()),
            cereal::make_nvp("effects", side.getEffectsContainerRefConst()),
            cereal::make_nvp("tracks", KvJsonList<const KvSide::TrackList>{&side.getTracksRefConst()}));
}

void load(cereal::JSONInputArchive& archive, KvSide& side, std::uint32_t)
{
    KvJsonList<KvSide::TrackList> tracks{&side.getTracksRef()};
    archive(cereal::make_nvp("metadata", side.getMetadataRef()),
            cereal::make_nvp("effects", side.getEffectsContainerRef()), cereal::make_nvp("tracks", tracks));
}
} // namespace KV::Data
