/*
 * Carries an item group together with a source position, so that both travel through a single
 * reference parameter.
 */
#pragma once

#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Data
{
// A record's item group and where its group marker is declared.
class ItemGroupLocationInfo
{
public:
    ItemGroupLocationInfo(ItemGroupId group_id, KvSourceLocationInfo location)
        : m_group_id(group_id), m_location(std::move(location))
    {
    }
    virtual ~ItemGroupLocationInfo() = default;

    // With the copy operations declared there is no implicit move, so moving an object copies both
    // members.
    ItemGroupLocationInfo(const ItemGroupLocationInfo&) = default;
    ItemGroupLocationInfo& operator=(const ItemGroupLocationInfo&) = default;

    ItemGroupId getGroupId() const noexcept { return m_group_id; }
    const KvSourceLocationInfo& getLocation() const noexcept { return m_location; }

    ItemGroupId m_group_id;
    KvSourceLocationInfo m_location;
};
} // namespace KV::Data
