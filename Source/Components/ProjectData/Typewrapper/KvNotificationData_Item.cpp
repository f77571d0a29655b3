/*
 * Builds the notification of one changed item, with kind 0, and puts the item id in front of the
 * common description.
 */
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"

namespace KV::Data
{
KvNotificationData_Item::KvNotificationData_Item(ItemId item, ChangeSource source, ChangeOptions options)
    : KvNotificationData(0, source, options), m_item_id(item)
{
}

std::string KvNotificationData_Item::getDescription() const
{
    return "ItemId:" + describeEnumValue(KV::Enum::name(m_item_id), KV::Enum::toInteger(m_item_id)) + ", "
           + KvNotificationData::getDescription();
}
} // namespace KV::Data
