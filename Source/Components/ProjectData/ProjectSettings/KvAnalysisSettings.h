#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/Issues/KvIssueSorting.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The warning thresholds of the groove analysis and how the issue lists are
// sorted and filtered. The length thresholds follow the display units.
class KvAnalysisSettings : public KvProjectDataChangeNotificationClient<KvAnalysisSettings>
{
public:
    KvAnalysisSettings();
    // A copy is not registered for notifications: it never reacts.
    KvAnalysisSettings(const KvAnalysisSettings& other) = default;
    KvAnalysisSettings& operator=(const KvAnalysisSettings& other) = default;
    ~KvAnalysisSettings() override;

    // Copies as one change of the item group and, for any origin but
    // NoMessage, posts AnalysisSettingsChanged with the origin.
    void assignFrom(const KvAnalysisSettings& other, SettingsChangeOrigin origin);
    std::size_t getHash() const;
    void setDisplayUnits(bool metric);

    void projectDataItemChanged(KvNotificationData::Ptr notification) override;
    KvNotificationProfile::EntryList getNotificationRegistrations() override;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ProjectAnalysisSettings);

public:
    KvSettingsEnumItem<KvIssueSorting> m_issue_sorting{ItemId::IssueSorting};
    KvSettingsEnumItem<KvIssueFilter> m_issue_level_filter{ItemId::IssueLevelFilter};
    KvMillimetreRangeItem m_groove_width_warning_threshold{ItemId::GrooveWidthWarningThreshold};
    KvMillimetreRangeItem m_groove_depth_warning_threshold{ItemId::GrooveDepthWarningThreshold};
    KvMillimetreRangeItem m_land_width_warning_threshold{ItemId::LandWidthWarningThreshold};
    KvVelocityRangeItem m_stylus_velocity_warning_threshold{ItemId::StylusVelocityWarningThreshold};

private:
    KV_DATA_CLASS_END(ProjectAnalysisSettings);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAnalysisSettings, 200)
