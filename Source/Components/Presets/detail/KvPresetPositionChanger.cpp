/*
 * Moves one preset within the ordered list of its type by reassigning existing position values.
 * The list is sorted, reduced to the presets that count for the moved one, and the old index is
 * turned into a target index. The reordered section then receives the old positions in ascending
 * order, so no new values arise and no other type is touched.
 */
#include "Components/Presets/detail/KvPresetPositionChanger.h"

#include <algorithm>

namespace KV::Preset
{
KvPresetPositionChanger::KvPresetPositionChanger(std::vector<KvPresetItem::Ptr>& items, KvPresetItem::Ptr item,
                                                 PositionChangeDirection direction, int steps)
    : m_items(items), m_item(std::move(item)), m_direction(direction), m_steps(steps)
{
}

bool KvPresetPositionChanger::execute(std::vector<KvPresetItem::Ptr>& changed_items)
{
    sortByPosition(m_items);
    std::vector<KvPresetItem::Ptr> section;
    for (const auto& other : m_items)
        if (counts(other))
            section.push_back(other);
    const int current = getCurrentIndex();
    const int count = static_cast<int>(section.size());
    // An item that is not in the list gets an index equal to the section's size, so nothing is
    // moved.
    if (current >= count)
        return true;
    // With four presets and the moved one at index 1, three steps up leave it at 1, while five
    // steps down are cut to index 3. A negative step count downwards is treated as 0.
    int target = current;
    if (m_direction == PositionChangeDirection::Up)
        target = m_steps <= current ? current - m_steps : current;
    else if (m_direction == PositionChangeDirection::Down)
        target = std::min(current + std::max(m_steps, 0), count - 1);
    if (target == current)
        return true;

    // The preset takes the place it was moved to; the ones in between each
    // move one place towards where it came from and keep their order. The
    // positions (gaps and all) stay where they were.
    std::vector<int> positions;
    // The positions must be saved before the loop below overwrites them. With A, B, C at 0, 3, 7,
    // moving C up two places gives C 0, A 3 and B 7.
    for (const auto& item : section)
        positions.push_back(item->getPresetPtr()->getPositionIndex());
    const auto moved = section[static_cast<std::size_t>(current)];
    section.erase(section.begin() + current);
    section.insert(section.begin() + target, moved);
    changed_items.push_back(moved);
    // Only places between the old and the new index, both included, hold a different preset now,
    // so the rest keep their positions and are not reported.
    for (int i = std::min(current, target); i <= std::max(current, target); ++i)
    {
        const auto& item = section[static_cast<std::size_t>(i)];
        item->getPresetPtr()->setPositionIndex(positions[static_cast<std::size_t>(i)]);
        if (item != moved)
            changed_items.push_back(item);
    }
    return true;
}

bool KvPresetPositionChanger::counts(const KvPresetItem::Ptr& other) const
{
    return m_item->getPresetPtr()->matchesPresetType(other->getPresetPtr()->getPresetType());
}

// Counts only presets that pass counts, so the result indexes the section and not the full list.
// It compares ids, not pointers, and relies on the list having the order the section was built
// from.
int KvPresetPositionChanger::getCurrentIndex() const
{
    int index = 0;
    for (const auto& other : m_items)
    {
        if (!counts(other))
            continue;
        if (other->getPresetPtr()->getId() == m_item->getPresetPtr()->getId())
            break;
        ++index;
    }
    return index;
}

void KvPresetPositionChanger::sortByPosition(std::vector<KvPresetItem::Ptr>& items)
{
    std::sort(items.begin(), items.end(), [](const KvPresetItem::Ptr& a, const KvPresetItem::Ptr& b)
              { return a->getPresetPtr()->getPositionIndex() < b->getPresetPtr()->getPositionIndex(); });
}
} // namespace KV::Preset
