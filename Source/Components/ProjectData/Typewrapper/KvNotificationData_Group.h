#pragma once

#include "Components/ProjectData/Typewrapper/KvNotificationData.h"

namespace KV::Data
{
// The change of a data record as a whole (the end of a group change context).
class KvNotificationData_Group : public KvNotificationData
{
public:
    KvNotificationData_Group(ItemGroupId group, ChangeSource source, ChangeOptions options);
    ~KvNotificationData_Group() override = default;

    std::string getDescription() const override;
    // The group's own items and those of every record built inside it.
    bool containsItem(ItemId item) const override;
    // Whether the changed group is the given group or lies below it.
    bool isInGroup(ItemGroupId group) const override;

    ItemGroupId getGroupId() const noexcept { return m_group_id; }

private:
    ItemGroupId m_group_id;
};
} // namespace KV::Data
