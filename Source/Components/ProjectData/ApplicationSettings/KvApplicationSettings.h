#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ApplicationSettings/KvExportSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvGeneralSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvProjectDataSettings.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// What belongs to the user rather than to a project: general settings,
// default folders, export choices and the list of recent projects. Kept in
// "app_settings.json" under "application_settings".
class KvApplicationSettings
{
public:
    KvApplicationSettings() = default;
    KvApplicationSettings(const KvApplicationSettings& other) = default;

    // Any display units but Metric count as imperial.
    bool isDisplayUnitsMetric() const;
    std::size_t getHash() const;
    // Copies the three records as one change; the recent projects stay.
    void assignFrom(const KvApplicationSettings& other);

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ApplicationSettings);

public:
    KvGeneralSettings m_general_settings;
    KvProjectDataSettings m_project_data_settings;
    KvExportSettings m_export_settings;

private:
    KV_DATA_CLASS_END(ApplicationSettings);

public:
    // A plain list, not an item: it sends no notifications.
    std::vector<std::string> m_recent_projects;
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvApplicationSettings, 200)
