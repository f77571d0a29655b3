/*
 * Sets up, copies, hashes and stores the choices for exporting the issue list. The constructor
 * gives the selectable items their value pools, and the record then travels as a whole through
 * assignFrom, save and load. A new item has to be added to getHash, save and load alike.
 */
#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvSharedSettingsPools.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
KvExportIssueSettings::KvExportIssueSettings()
{
    // The pool setup shared with the other settings records is kept in one place; the pools that
    // follow belong to this record.
    SharedSettingsPools::setDisplayUnitsPool(m_display_units_export_issues);
    m_export_issue_format.setValuePool({KvExportIssueFormat::Csv, KvExportIssueFormat::Html},
                                       KvExportIssueFormat::Html);
    m_issue_sorting.setValuePool({KvIssueSorting::Relevance, KvIssueSorting::Timestamp}, KvIssueSorting::Timestamp);
    m_issue_level_filter.setValuePool(
        {KvIssueFilter::WarningsAndErrors, KvIssueFilter::ErrorsOnly, KvIssueFilter::WarningsOnly},
        KvIssueFilter::WarningsAndErrors);
    SharedSettingsPools::setExportPath(m_export_path);
}

void KvExportIssueSettings::assignFrom(const KvExportIssueSettings& other)
{
    // Must be opened before the assignment, so that the changes of all nine items fall within its
    // lifetime.
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationExportIssueSettings);
    *this = other;
}

std::size_t KvExportIssueSettings::getHash() const
{
    return ValueHash::combined(m_export_issue_land, m_export_issue_velocity, m_export_issue_depth, m_export_issue_width,
                               m_issue_level_filter, m_issue_sorting, m_display_units_export_issues,
                               m_export_issue_format, m_export_path);
}

void KvExportIssueSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    // No names are given here, and cereal reads unnamed values in sequence, so this order and the
    // one in load must match.
    archive(m_export_issue_format, m_display_units_export_issues, m_issue_sorting, m_issue_level_filter,
            m_export_issue_width, m_export_issue_depth, m_export_issue_land, m_export_issue_velocity, m_export_path);
}

void KvExportIssueSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(m_export_issue_format, m_display_units_export_issues, m_issue_sorting, m_issue_level_filter,
            m_export_issue_width, m_export_issue_depth, m_export_issue_land, m_export_issue_velocity, m_export_path);
}
} // namespace KV::Data
