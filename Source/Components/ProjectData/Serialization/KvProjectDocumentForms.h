#pragma once

#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Sides/KvSideMetadata.h"
#include "Components/ProjectData/Tracks/KvTrack.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The JSON forms of the records of the sides document. Only the stored
// values are written: no uuids, issues, buffers or audio. Loading a track
// reads its values and effects; its audio is read by the document afterwards.
// Every code that archives these records includes this header, so that all
// of them see the same class versions.
void save(cereal::JSONOutputArchive& archive, const KvSideMetadata& metadata, std::uint32_t version);
void load(cereal::JSONInputArchive& archive, KvSideMetadata& metadata, std::uint32_t version);

void save(cereal::JSONOutputArchive& archive, const KvTrack& track, std::uint32_t version);
void load(cereal::JSONInputArchive& archive, KvTrack& track, std::uint32_t version);

void save(cereal::JSONOutputArchive& archive, const KvSide& side, std::uint32_t version);
void load(cereal::JSONInputArchive& archive, KvSide& side, std::uint32_t version);
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvSideMetadata, 200)
CEREAL_CLASS_VERSION(KV::Data::KvTrack, 200)
CEREAL_CLASS_VERSION(KV::Data::KvSide, 200)
CEREAL_CLASS_VERSION(KV::Data::KvProjectMetadata, 200)
