/*
 * Keeps the format, speed and four diameters of the disc. Notifications drive it in two ways: a
 * display units change swaps the ranges of the diameters, and a format chosen in the layout
 * settings dialog writes the standard diameters into them. The range tables, the standard tables
 * and diameterItems() are matched by index alone, so all must keep the order lead-in start,
 * lead-in end, audio end, lock-out.
 */
#include "Components/ProjectData/ProjectSettings/KvRecordSettings.h"

#include <array>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsNotification.h"
#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Utilities/KvAssertUtils.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
namespace
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;

// Ranges of lead-in start, lead-in end, audio end and lock-out diameter; the
// defaults stay the metric values in both unit systems.
constexpr std::array<KvUnitSystemRange, 4> metric_ranges{
    {{150.0, 310.0, 297.6}, {150.0, 310.0, 292.1}, {80.0, 140.0, 120.6}, {70.0, 120.0, 106.4}}};
// The limits are round inch values: 152.4 mm is 6 in and 317.5 mm is 12.5 in.
constexpr std::array<KvUnitSystemRange, 4> imperial_ranges{
    {{152.4, 317.5, 297.6}, {152.4, 317.5, 292.1}, {88.9, 139.7, 120.6}, {76.2, 127.0, 106.4}}};

// Standard diameters of a format: lead-in start, lead-in end, audio end, lock-out.
using StandardDiameters = std::array<double, 4>;

// The tables are static, so the returned pointer stays valid. The imperial ones are inch values in
// millimetres, not the metric ones converted: the lead-in end of the ten inch format is 241.3 mm
// (9.5 in) against 241.8 mm.
const StandardDiameters* standardDiameters(KvRecordLayout layout, bool metric)
{
    static constexpr StandardDiameters twelve_metric{297.6, 292.1, 120.6, 106.4};
    static constexpr StandardDiameters twelve_imperial{297.6626, 292.1, 120.65, 106.3498};
    static constexpr StandardDiameters ten_metric{246.8, 241.8, 120.6, 106.4};
    static constexpr StandardDiameters ten_imperial{246.8626, 241.3, 120.65, 106.3498};
    static constexpr StandardDiameters seven_metric{172.2, 168.3, 108.0, 97.4};
    static constexpr StandardDiameters seven_imperial{172.2374, 168.275, 107.95, 98.425};
    switch (layout)
    {
    case KvRecordLayout::TwelveInch:
        return metric ? &twelve_metric : &twelve_imperial;
    case KvRecordLayout::TenInch:
        return metric ? &ten_metric : &ten_imperial;
    case KvRecordLayout::SevenInch:
        return metric ? &seven_metric : &seven_imperial;
    case KvRecordLayout::Custom:
        break;
    }
    // Reached for Custom, which has no standard diameters, and for a value outside the
    // enumeration.
    return nullptr;
}
} // namespace

KvRecordSettings::KvRecordSettings()
{
    // KvPlaybackSpeed::Custom is left out of the pool, while the record layout below does offer
    // its Custom.
    m_playback_speed.setValuePool({KvPlaybackSpeed::ThirtyThree, KvPlaybackSpeed::FourtyFive},
                                  KvPlaybackSpeed::ThirtyThree);
    m_record_layout.setValuePool(
        {KvRecordLayout::SevenInch, KvRecordLayout::TenInch, KvRecordLayout::TwelveInch, KvRecordLayout::Custom},
        KvRecordLayout::TwelveInch);
    const auto diameters = diameterItems();
    for (std::size_t i = 0; i < metric_ranges.size(); ++i)
        setUnitRange(*diameters[i], metric_ranges[i]);
    // Comes after the pools and ranges, so a notification never meets a half-prepared record.
    registerForNotifications();
}

KvRecordSettings::~KvRecordSettings()
{
    unregisterFromNotifications();
}

void KvRecordSettings::assignFrom(const KvRecordSettings& other)
{
    // Lives until the function returns and so encloses the whole assignment, which also copies
    // m_metric.
    KvProjectDataGroupChangeContext context(ItemGroupId::ProjectRecordSettings);
    *this = other;
}

std::size_t KvRecordSettings::getHash() const
{
    return ValueHash::combined(m_record_layout, m_playback_speed, m_lead_in_start_diameter, m_lead_in_end_diameter,
                               m_audio_end_diameter, m_lock_out_diameter);
}

void KvRecordSettings::setDisplayUnits(bool metric)
{
    // Only the ranges switch: units are for display, and the diameters the
    // project stores stay as they are until the user chooses a format or
    // edits them.
    const auto& ranges = metric ? metric_ranges : imperial_ranges;
    const auto diameters = diameterItems();
    for (std::size_t i = 0; i < ranges.size(); ++i)
        setUnitRange(*diameters[i], ranges[i]);
    // Decides which table the next applyRecordLayout() takes. After a switch to imperial, a twelve
    // inch lead-in start stays at 297.6 mm until the format is chosen again, which makes it
    // 297.6626 mm.
    m_metric = metric;
}

std::array<KvMillimetreRangeItem*, 4> KvRecordSettings::diameterItems()
{
    // Points into this object, so the array must not outlive it or be used for a copy.
    return {&m_lead_in_start_diameter, &m_lead_in_end_diameter, &m_audio_end_diameter, &m_lock_out_diameter};
}

void KvRecordSettings::applyRecordLayout()
{
    // Reads the format from the item, not from the notification, so the item must already hold the
    // new format when the notification arrives.
    const StandardDiameters* standard = standardDiameters(m_record_layout.get(), m_metric);
    if (standard == nullptr)
        return;
    const auto diameters = diameterItems();
    // Each diameter asks for its own notification. Ten inch in metric sets 246.8, 241.8, 120.6 and
    // 106.4 mm in turn.
    for (std::size_t i = 0; i < standard->size(); ++i)
        diameters[i]->set(millimeter_t((*standard)[i]), ChangeOptions::SendNotification, ChangeSource::Setter);
}

KvNotificationProfile::EntryList KvRecordSettings::getNotificationRegistrations()
{
    auto entries = SettingsNotification::displayUnitsRegistration();
    // The format is listened to only in the dialog's domain. A format that changes by loading or
    // copying thus does not overwrite the diameters that came with it.
    const auto dialog =
        SettingsNotification::registration(KvNotificationDomain::LayoutSettingsDialog, {ItemId::RecordLayout});
    entries.insert(entries.end(), dialog.begin(), dialog.end());
    return entries;
}

void KvRecordSettings::projectDataItemChanged(KvNotificationData::Ptr notification)
{
    if (!notification)
        return;
    bool handled = false;
    if (notification->getDomain() == KvNotificationDomain::ProjectData)
    {
        handled = notification->containsItem(ItemId::DisplayUnits);
        if (handled)
            setDisplayUnits(KvDisplayUnitsSource::isMetric());
    }
    else if (notification->getDomain() == KvNotificationDomain::LayoutSettingsDialog)
    {
        handled = notification->containsItem(ItemId::RecordLayout);
        if (handled)
            applyRecordLayout();
    }
    else
        return;
    // Notifications from other domains have already left above. This catches one from a registered
    // domain that carries neither expected item, and only if it asks for such reports; the negated
    // text is false, so the assertion then fails.
    if (!handled && notification->getReportUnhandled())
        KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
}

void KvRecordSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_record_layout, m_playback_speed, m_lead_in_start_diameter, m_lead_in_end_diameter, m_audio_end_diameter,
            m_lock_out_diameter);
}

void KvRecordSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // Fills the items in the order save() wrote them. The unit system is not among them, so
    // m_metric keeps its value.
    archive(m_record_layout, m_playback_speed, m_lead_in_start_diameter, m_lead_in_end_diameter, m_audio_end_diameter,
            m_lock_out_diameter);
}
} // namespace KV::Data
