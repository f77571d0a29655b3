#pragma once

#include <initializer_list>
#include <memory>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData.h"
#include "Components/ProjectData/Typewrapper/KvNotificationDomain.h"
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data::SettingsNotification
{
// The one registration entry of a settings record: the domain it handles and
// the items its reaction tests.
inline KvNotificationProfile::EntryList registration(KvNotificationDomain domain, std::initializer_list<ItemId> items)
{
    auto entry = std::make_shared<KvNotificationProfile::Entry>();
    entry->domain = domain;
    entry->enabled_ids.assign(items.begin(), items.end());
    return {entry};
}

// The display-units registration of the records whose ranges follow the unit system.
inline KvNotificationProfile::EntryList displayUnitsRegistration()
{
    return registration(KvNotificationDomain::ProjectData, {ItemId::DisplayUnits});
}

// The reaction of those records: re-apply the unit system's ranges when the
// display units change.
template <typename Record>
void reactToDisplayUnits(Record& record, const KvNotificationData::Ptr& notification)
{
    if (!notification || notification->getDomain() != KvNotificationDomain::ProjectData)
        return;
    if (notification->containsItem(ItemId::DisplayUnits))
        record.setDisplayUnits(KvDisplayUnitsSource::isMetric());
    else if (notification->getReportUnhandled())
        KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
}
} // namespace KV::Data::SettingsNotification
