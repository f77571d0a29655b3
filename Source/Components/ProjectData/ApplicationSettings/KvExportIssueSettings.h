/*
 * Declares the record of issue export choices: its format, units, sorting, level filter, four
 * parameter flags and target path. The items are public and used directly, while the methods treat
 * them as one unit for copying, hashing and JSON.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"
#include "Components/ProjectData/ApplicationSettings/KvExportAudioFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvExportIssueFormat.h"
#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/Issues/KvIssueSorting.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
// Declared only, so that including this header does not pull in cereal's JSON archive.
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The last choices of the issue list export; the four flags select the
// analysis parameters the list covers.
class KvExportIssueSettings
{
public:
    KvExportIssueSettings();
    KvExportIssueSettings(const KvExportIssueSettings& other) = default;
    // Plain memberwise assignment, which opens no group change; assignFrom wraps it in one.
    KvExportIssueSettings& operator=(const KvExportIssueSettings& other) = default;

    // Copies as one change of the item group.
    void assignFrom(const KvExportIssueSettings& other);
    std::size_t getHash() const;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ApplicationExportIssueSettings);

public:
    // The enum items get only their id here; the constructor adds their value pools.
    KvSettingsEnumItem<KvExportIssueFormat> m_export_issue_format{ItemId::ExportIssueFormat};
    KvSettingsEnumItem<KvDisplayUnits> m_display_units_export_issues{ItemId::DisplayUnitsExportIssues};
    KvSettingsEnumItem<KvIssueSorting> m_issue_sorting{ItemId::IssueSorting};
    KvSettingsEnumItem<KvIssueFilter> m_issue_level_filter{ItemId::IssueLevelFilter};
    // All four flags start as true, so a new record covers every parameter.
    KvSettingsFlagItem m_export_issue_width{ItemId::ExportIssueWidth, true};
    KvSettingsFlagItem m_export_issue_depth{ItemId::ExportIssueDepth, true};
    KvSettingsFlagItem m_export_issue_land{ItemId::ExportIssueLand, true};
    KvSettingsFlagItem m_export_issue_velocity{ItemId::ExportIssueVelocity, true};
    KvSettingsFileItem m_export_path{ItemId::ExportPath};

private:
    KV_DATA_CLASS_END(ApplicationExportIssueSettings);
};
} // namespace KV::Data

// Must stand outside any namespace, since the macro opens cereal's own. cereal passes 200 to save,
// and load receives the stored version; both ignore it.
CEREAL_CLASS_VERSION(KV::Data::KvExportIssueSettings, 200)
