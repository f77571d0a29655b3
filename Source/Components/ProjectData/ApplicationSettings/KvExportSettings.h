#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvExportLatheMasterSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvExportPreviewSettings.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The user's last choices for the three exports. It has no item group of
// its own: its records' groups nest in the application settings' group.
class KvExportSettings
{
public:
    KvExportSettings() = default;
    KvExportSettings(const KvExportSettings& other) = default;

    // Copies the three records as one change of the application settings.
    void assignFrom(const KvExportSettings& other);
    std::size_t getHash() const;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

    KvExportPreviewSettings m_export_preview_settings;
    KvExportLatheMasterSettings m_export_lathe_master_settings;
    KvExportIssueSettings m_export_issue_settings;
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvExportSettings, 200)
