#pragma once

#include "Components/ProjectData/Typewrapper/ItemGroupLocationInfo.h"

namespace KV::Data
{
// The group information of a record class derived from another record class:
// the base class's group comes first.
class ItemGroupLocationInfo2 : public ItemGroupLocationInfo
{
public:
    ItemGroupLocationInfo2(ItemGroupId base_group_id, ItemGroupId group_id, KvSourceLocationInfo location)
        : ItemGroupLocationInfo(group_id, std::move(location)), m_base_group_id(base_group_id)
    {
    }
    ~ItemGroupLocationInfo2() override = default;

    ItemGroupLocationInfo2(const ItemGroupLocationInfo2&) = default;
    ItemGroupLocationInfo2& operator=(const ItemGroupLocationInfo2&) = default;

    ItemGroupId getBaseGroupId() const noexcept { return m_base_group_id; }

    ItemGroupId m_base_group_id;
};
} // namespace KV::Data
