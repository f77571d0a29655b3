/*
 * A notification that carries one item id and matches it by plain equality, without asking the
 * group handler.
 */
#pragma once

#include "Components/ProjectData/Typewrapper/KvNotificationData.h"

namespace KV::Data
{
// The change of one value.
class KvNotificationData_Item : public KvNotificationData
{
public:
    KvNotificationData_Item(ItemId item, ChangeSource source, ChangeOptions options);
    ~KvNotificationData_Item() override = default;

    std::string getDescription() const override;
    bool containsItem(ItemId item) const override { return item == m_item_id; }
    // False even for a group that holds the item; KvNotificationFilter looks up an item's groups
    // itself.
    bool isInGroup(ItemGroupId) const override { return false; }

    ItemId getItemId() const noexcept { return m_item_id; }

private:
    ItemId m_item_id;
};
} // namespace KV::Data
