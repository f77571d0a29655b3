#pragma once

#include <unordered_set>

#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"

namespace KV::Data
{
// One registration entry of a client with a set of its enabled ids for fast
// look-up.
class KvNotificationFilterEntry
{
public:
    explicit KvNotificationFilterEntry(KvNotificationProfile::Entry::Ptr profile_entry);

    const KvNotificationProfile::Entry::Ptr& getProfileEntry() const noexcept { return m_profile_entry; }
    bool isIdEnabled(ItemId item) const { return m_enabled_id_set.count(item) > 0; }

private:
    KvNotificationProfile::Entry::Ptr m_profile_entry;
    std::unordered_set<ItemId> m_enabled_id_set;
};
} // namespace KV::Data
