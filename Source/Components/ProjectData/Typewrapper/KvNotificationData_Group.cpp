/*
 * Answers item and group queries about a whole changed group through the shared group handler, so
 * the notification itself stores no more than the group id.
 */
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"

#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"

namespace KV::Data
{
// Passes 1 as the kind, where KvNotificationData_Item passes 0.
KvNotificationData_Group::KvNotificationData_Group(ItemGroupId group, ChangeSource source, ChangeOptions options)
    : KvNotificationData(1, source, options), m_group_id(group)
{
}

std::string KvNotificationData_Group::getDescription() const
{
    return "GroupId:" + describeEnumValue(KV::Enum::name(m_group_id), KV::Enum::toInteger(m_group_id)) + ", "
           + KvNotificationData::getDescription();
}

bool KvNotificationData_Group::containsItem(ItemId item) const
{
    const auto& handler = KvProjectDataItemGroupHandler::getInstance();
    return handler.isItemInGroup(m_group_id, item) || handler.isItemInHierachy(m_group_id, item);
}

bool KvNotificationData_Group::isInGroup(ItemGroupId group) const
{
    // The asked group goes first and the changed group second; swapping them would ask whether the
    // asked group lies below the changed one.
    return KvProjectDataItemGroupHandler::getInstance().isGroupInHierachy(group, m_group_id);
}
} // namespace KV::Data
