#pragma once

#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/Presets/detail/KvPresetItem.h"

namespace KV::Preset
{
// One move of a preset within the list of its type: the preset exchanges its
// position index with the preset `steps` places away. Upwards a move past the
// front leaves the preset where it is; downwards a move past the end
// exchanges it with the last preset. Runs under the container's lock.
class KvPresetPositionChanger
{
public:
    KvPresetPositionChanger(std::vector<KvPresetItem::Ptr>& items, KvPresetItem::Ptr item,
                            PositionChangeDirection direction, int steps);

    // Sorts the list by position and exchanges the two positions. Appends the
    // moved item and then its partner to `changed_items`, only when the two
    // differ: a preset that is its own partner has not moved and needs no
    // saving. Always true.
    bool execute(std::vector<KvPresetItem::Ptr>& changed_items);

    int getCurrentIndex() const;
    KvPresetItem::Ptr findPartnerUp() const;
    KvPresetItem::Ptr findPartnerDown() const;
    static void swapPositions(const KvPresetItem::Ptr& item, const KvPresetItem::Ptr& partner);
    // Ascending position index; the order of equal indexes is not defined.
    static void sortByPosition(std::vector<KvPresetItem::Ptr>& items);

private:
    bool counts(const KvPresetItem::Ptr& other) const;
    int countingItems() const;

    std::vector<KvPresetItem::Ptr>& m_items;
    KvPresetItem::Ptr m_item;
    PositionChangeDirection m_direction;
    int m_steps;
};
} // namespace KV::Preset
