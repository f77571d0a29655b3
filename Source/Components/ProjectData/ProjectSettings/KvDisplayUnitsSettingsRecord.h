#pragma once

#include "Components/ProjectData/ProjectSettings/KvSettingsNotification.h"
#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"

namespace KV::Data
{
// Base of a project settings record T of item group Group whose ranges follow
// the display units: a change of the units re-applies them through
// T::setDisplayUnits(bool metric). T registers and unregisters itself (see
// KvProjectDataChangeNotificationClient).
template <class T, ItemGroupId Group>
class KvDisplayUnitsSettingsRecord : public KvProjectDataChangeNotificationClient<T>
{
public:
    // Copies as one change of the item group.
    void assignFrom(const T& other)
    {
        KvProjectDataGroupChangeContext context(Group);
        static_cast<T&>(*this) = other;
    }

    void projectDataItemChanged(KvNotificationData::Ptr notification) override
    {
        SettingsNotification::reactToDisplayUnits(static_cast<T&>(*this), notification);
    }
    KvNotificationProfile::EntryList getNotificationRegistrations() override
    {
        return SettingsNotification::displayUnitsRegistration();
    }

protected:
    KvDisplayUnitsSettingsRecord() = default;
    KvDisplayUnitsSettingsRecord(const KvDisplayUnitsSettingsRecord&) = default;
    KvDisplayUnitsSettingsRecord& operator=(const KvDisplayUnitsSettingsRecord&) = default;
    ~KvDisplayUnitsSettingsRecord() override = default;
};
} // namespace KV::Data
