#pragma once

#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/Presets/detail/KvPresetItem.h"

namespace KV::Preset
{
// One move of a preset within the list of its type: the preset goes `steps`
// places up or down and the presets it passes each move one place the other
// way, in their order. Upwards a move past the front leaves the preset where
// it is; downwards a move past the end makes it the last. Runs under the
// container's lock.
class KvPresetPositionChanger
{
public:
    KvPresetPositionChanger(std::vector<KvPresetItem::Ptr>& items, KvPresetItem::Ptr item,
                            PositionChangeDirection direction, int steps);

    // Sorts the list by position and hands the positions of the presets from
    // the old to the new place round in the new order. Appends the moved item
    // and then the others whose position changed, in list order, to
    // `changed_items`; nothing when the preset stays. Always true.
    bool execute(std::vector<KvPresetItem::Ptr>& changed_items);

    int getCurrentIndex() const;
    // Ascending position index; the order of equal indexes is not defined.
    static void sortByPosition(std::vector<KvPresetItem::Ptr>& items);

private:
    bool counts(const KvPresetItem::Ptr& other) const;

    std::vector<KvPresetItem::Ptr>& m_items;
    KvPresetItem::Ptr m_item;
    PositionChangeDirection m_direction;
    int m_steps;
};
} // namespace KV::Preset
