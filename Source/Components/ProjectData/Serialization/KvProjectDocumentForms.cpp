/*
 * Maps a side, its metadata and its tracks to JSON and back through overloads chosen by argument
 * type. Archiving a side reaches its metadata, its effects and then each track through nested
 * calls, so both directions must agree on the member names. Loading writes straight into the given
 * record, so a refusal part way leaves it half filled.
 */
#include "Components/ProjectData/Serialization/KvProjectDocumentForms.h"

#include <climits>
#include <cstdint>

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Serialization/KvDocumentValueRefusal.h"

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

namespace
{
// A sample position stored as an int, read wider so that a number past what
// a side holds is told with its value rather than as a wrong type.
void loadSampleNumber(cereal::JSONInputArchive& archive, KvProjectDataType<int>& item, const char* what,
                      std::int64_t lowest, std::int64_t highest)
{
    std::int64_t number = 0;
    // The number goes into a local, so the member name is built here and must equal the one the
    // whole item gets when saved. For example, 3000000000 fits the local and reaches the range
    // check, though it is past an int.
    archive(cereal::make_nvp(Detail::jsonMemberName(item.getItemId()), number));
    item.getValueRefForDocument() = KvDocumentValueRefusal::toSampleNumber(number, what, lowest, highest, "samples");
}
} // namespace

void load(cereal::JSONInputArchive& archive, KvTrack& track, std::uint32_t)
{
    // The title is read first, so it is already in the track if a later member is refused.
    archive(track.TrackTitle, track.MasterFile);
    // At most INT_MAX - 1, which leaves room for the one sample a track must have. The sum of
    // start and count is not checked here.
    loadSampleNumber(archive, track.StartSample, "the start sample", 0, INT_MAX - 1);
    loadSampleNumber(archive, track.SampleCount, "the sample count", 1, INT_MAX);
    archive(cereal::make_nvp("effects", track.getEffectsContainerRef()));
}

void save(cereal::JSONOutputArchive& archive, const KvSide& side, std::uint32_t)
{
    archive(cereal::make_nvp("metadata", side.getMetadataRefConst()),
            cereal::make_nvp("effects", side.getEffectsContainerRefConst()),
            cereal::make_nvp("tracks", KvJsonList<const KvSide::TrackList>{&side.getTracksRefConst()}));
}

void load(cereal::JSONInputArchive& archive, KvSide& side, std::uint32_t)
{
    // The list refers to the side's own vector and bypasses addTrack, so the sample count read
    // with the metadata is not added to again.
    KvJsonList<KvSide::TrackList> tracks{&side.getTracksRef(), {}, [](std::size_t index, const KvTrack& track)
                                         { return KvDocumentValueRefusal::trackPlace(index, track.TrackTitle.get()); }};
    archive(cereal::make_nvp("metadata", side.getMetadataRef()),
            cereal::make_nvp("effects", side.getEffectsContainerRef()), cereal::make_nvp("tracks", tracks));
}
} // namespace KV::Data
