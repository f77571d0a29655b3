/*
 * Sets up, copies, hashes and stores the thresholds and issue list choices of the groove analysis.
 * The constructor starts with metric ranges and then registers for notifications. A change of the
 * display units arrives in projectDataItemChanged(), which hands the record to
 * SettingsNotification, and setDisplayUnits() then swaps the three length ranges. The same six
 * items appear in getHash(), save() and load(), so a new setting has to be added to each of them.
 */
#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsMessages.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsNotification.h"
#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Utilities/KvAssertUtils.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
namespace
{
// Imperial: round numbers of mils (1 mil = 0.0254 mm): width 0 to 2 mil
// (1), depth 2 to 8 mil (2.5), land 0 to 4 mil (0.4).
constexpr KvUnitSystemRange width_metric{0.0, 0.05, 0.025};
constexpr KvUnitSystemRange width_imperial{0.0, 0.0508, 0.0254};
constexpr KvUnitSystemRange depth_metric{0.05, 0.2, 0.075};
constexpr KvUnitSystemRange depth_imperial{0.0508, 0.2032, 0.0635};
constexpr KvUnitSystemRange land_metric{0.0, 0.1, 0.01};
constexpr KvUnitSystemRange land_imperial{0.0, 0.1016, 0.01016};
// The same in both unit systems, in cm/s.
constexpr KvUnitSystemRange velocity_range{5.0, 30.0, 10.0};
} // namespace

KvAnalysisSettings::KvAnalysisSettings()
{
    // The pool lists the values that can be chosen, and the last argument is the standard value.
    m_issue_sorting.setValuePool({KvIssueSorting::Timestamp, KvIssueSorting::Relevance}, KvIssueSorting::Timestamp);
    m_issue_level_filter.setValuePool(
        {KvIssueFilter::WarningsAndErrors, KvIssueFilter::ErrorsOnly, KvIssueFilter::WarningsOnly},
        KvIssueFilter::WarningsAndErrors);
    setUnitRange(m_groove_width_warning_threshold, width_metric);
    setUnitRange(m_groove_depth_warning_threshold, depth_metric);
    setUnitRange(m_land_width_warning_threshold, land_metric);
    setUnitRange(m_stylus_velocity_warning_threshold, velocity_range);
    // Registration comes last, so that a reaction finds the pools and ranges already in place.
    registerForNotifications();
}

KvAnalysisSettings::~KvAnalysisSettings()
{
    // Done in the destructor body, while the items still exist; a later reaction would reach
    // destroyed members.
    unregisterFromNotifications();
}

void KvAnalysisSettings::assignFrom(const KvAnalysisSettings& other, SettingsChangeOrigin origin)
{
    // The context lives until the end of the function, so the message below is posted while the
    // group change is still open.
    KvProjectDataGroupChangeContext context(ItemGroupId::ProjectAnalysisSettings);
    *this = other;
    SettingsMessages::postSettingsChanged<KV::Messaging::KvMessageId::AnalysisSettingsChanged>(origin);
}

std::size_t KvAnalysisSettings::getHash() const
{
    return ValueHash::combined(m_issue_sorting, m_issue_level_filter, m_groove_width_warning_threshold,
                               m_groove_depth_warning_threshold, m_land_width_warning_threshold,
                               m_stylus_velocity_warning_threshold);
}

// With metric false the groove width gets 0 to 0.0508 mm with standard value 0.0254, which is 0 to
// 2 mil and 1 mil. The stylus velocity is left out because its range is the same in both systems.
void KvAnalysisSettings::setDisplayUnits(bool metric)
{
    applyUnitSystemRange(m_groove_width_warning_threshold, selectUnitSystem(metric, width_metric, width_imperial));
    applyUnitSystemRange(m_groove_depth_warning_threshold, selectUnitSystem(metric, depth_metric, depth_imperial));
    applyUnitSystemRange(m_land_width_warning_threshold, selectUnitSystem(metric, land_metric, land_imperial));
}

KvNotificationProfile::EntryList KvAnalysisSettings::getNotificationRegistrations()
{
    return SettingsNotification::displayUnitsRegistration();
}

void KvAnalysisSettings::projectDataItemChanged(KvNotificationData::Ptr notification)
{
    SettingsNotification::reactToDisplayUnits(*this, notification);
}

void KvAnalysisSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_issue_sorting, m_issue_level_filter, m_groove_width_warning_threshold, m_groove_depth_warning_threshold,
            m_land_width_warning_threshold, m_stylus_velocity_warning_threshold);
}

// The version is ignored, so an archive of any version is read as the same six items in the order
// save() writes them.
void KvAnalysisSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(m_issue_sorting, m_issue_level_filter, m_groove_width_warning_threshold, m_groove_depth_warning_threshold,
            m_land_width_warning_threshold, m_stylus_velocity_warning_threshold);
}
} // namespace KV::Data
