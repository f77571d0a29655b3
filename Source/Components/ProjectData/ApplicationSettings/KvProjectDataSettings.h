/*
 * Groups three folder paths as settings items that are copied, hashed and serialised together. The
 * items carry only their ids here; the constructor gives them their start paths. The marker macros
 * stand before the first and after the last item, and members are constructed in declaration
 * order, so a new item belongs between them.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
// Forward declarations are enough for the reference parameters of save and load, and spare the
// including files the JSON archive header.
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The default folders for temporary project data, project files and audio files.
class KvProjectDataSettings
{
public:
    KvProjectDataSettings();
    KvProjectDataSettings(const KvProjectDataSettings& other) = default;
    KvProjectDataSettings& operator=(const KvProjectDataSettings& other) = default;

    // Copies as one change of the item group.
    void assignFrom(const KvProjectDataSettings& other);
    std::size_t getHash() const;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ApplicationDataSettings);

public:
    KvSettingsFileItem m_default_temp_data_directory{ItemId::DefaultTempDataDirectory};
    KvSettingsFileItem m_default_project_data_directory{ItemId::DefaultProjectDataDirectory};
    KvSettingsFileItem m_default_audio_data_directory{ItemId::DefaultAudioDataDirectory};

private:
    KV_DATA_CLASS_END(ApplicationDataSettings);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvProjectDataSettings, 200)
