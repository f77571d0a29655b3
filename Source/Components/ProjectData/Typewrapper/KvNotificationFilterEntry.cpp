/*
 * Copies the enabled ids into the set once, at construction, so ids added to the profile entry
 * later are not found by isIdEnabled().
 */
#include "Components/ProjectData/Typewrapper/KvNotificationFilterEntry.h"

namespace KV::Data
{
KvNotificationFilterEntry::KvNotificationFilterEntry(KvNotificationProfile::Entry::Ptr profile_entry)
    : m_profile_entry(std::move(profile_entry))
{
    if (m_profile_entry)
        m_enabled_id_set.insert(m_profile_entry->enabled_ids.begin(), m_profile_entry->enabled_ids.end());
}
} // namespace KV::Data
