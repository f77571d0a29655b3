#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvNotificationDomain.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"

namespace KV::Data
{
// What a change-notification client declares to be of interest to it.
class KvNotificationProfile
{
public:
    struct Entry
    {
        using Ptr = std::shared_ptr<Entry>;

        KvNotificationDomain domain = KvNotificationDomain::Unknown;
        // Unknown stands for any action.
        KvNotificationAction action = KvNotificationAction::Unknown;
        // NotSet stands for any source.
        Orlisk::Typewrapper::ChangeSource source = Orlisk::Typewrapper::ChangeSource::NotSet;
        std::vector<ItemGroupId> item_id_groups;
        bool enable_all_ids = false;
        std::vector<ItemId> enabled_ids;
        // Meaningful only together with enable_all_ids.
        std::vector<ItemId> disabled_ids;

        // The entry's text for diagnostics.
        std::string getDescription() const;
    };

    using EntryList = std::vector<Entry::Ptr>;
};
} // namespace KV::Data
