/*
 * Finds an item id by linear search, since the ids stay in insertion order.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataItemIdGroup.h"

#include <algorithm>

namespace KV::Data
{
bool KvProjectDataItemIdGroup::containsItemId(ItemId item) const
{
    return std::find(m_item_ids.begin(), m_item_ids.end(), item) != m_item_ids.end();
}
} // namespace KV::Data
