#pragma once

#include <memory>
#include <vector>

#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"

namespace KV::Data
{
// The item ids recorded for one item group, in the order they were added.
class KvProjectDataItemIdGroup
{
public:
    using Ptr = std::shared_ptr<KvProjectDataItemIdGroup>;

    explicit KvProjectDataItemIdGroup(ItemGroupId group_id) : m_group_id(group_id) {}

    ItemGroupId getGroupId() const noexcept { return m_group_id; }
    void addItemId(ItemId item) { m_item_ids.push_back(item); }
    const std::vector<ItemId>& getItemIds() const noexcept { return m_item_ids; }
    bool containsItemId(ItemId item) const;

private:
    ItemGroupId m_group_id;
    std::vector<ItemId> m_item_ids;
};
} // namespace KV::Data
