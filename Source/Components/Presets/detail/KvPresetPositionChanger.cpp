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

    KvPresetItem::Ptr partner;
    if (m_direction == PositionChangeDirection::Up)
        partner = findPartnerUp();
    else if (m_direction == PositionChangeDirection::Down)
        partner = findPartnerDown();
    if (!partner || partner->getPresetPtr()->getId() == m_item->getPresetPtr()->getId())
        return true;

    swapPositions(m_item, partner);
    changed_items.push_back(m_item);
    changed_items.push_back(partner);
    return true;
}

bool KvPresetPositionChanger::counts(const KvPresetItem::Ptr& other) const
{
    return m_item->getPresetPtr()->matchesPresetType(other->getPresetPtr()->getPresetType());
}

int KvPresetPositionChanger::countingItems() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [this](const auto& i) { return counts(i); }));
}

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

KvPresetItem::Ptr KvPresetPositionChanger::findPartnerUp() const
{
    const int current = getCurrentIndex();
    const int target = m_steps <= current ? current - m_steps : current;
    int counter = countingItems() - 1;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        if (!counts(*it))
            continue;
        if (counter == target)
            return *it;
        --counter;
    }
    return {};
}

KvPresetItem::Ptr KvPresetPositionChanger::findPartnerDown() const
{
    const int current = getCurrentIndex();
    const int count = countingItems();
    const int target = current + m_steps < count ? current + m_steps : count - 1;
    int counter = 0;
    for (const auto& other : m_items)
    {
        if (!counts(other))
            continue;
        if (counter == target)
            return other;
        ++counter;
    }
    return {};
}

void KvPresetPositionChanger::sortByPosition(std::vector<KvPresetItem::Ptr>& items)
{
    std::sort(items.begin(), items.end(), [](const KvPresetItem::Ptr& a, const KvPresetItem::Ptr& b)
              { return a->getPresetPtr()->getPositionIndex() < b->getPresetPtr()->getPositionIndex(); });
}

void KvPresetPositionChanger::swapPositions(const KvPresetItem::Ptr& item, const KvPresetItem::Ptr& partner)
{
    const auto position = item->getPresetPtr()->getPositionIndex();
    item->getPresetPtr()->setPositionIndex(partner->getPresetPtr()->getPositionIndex());
    partner->getPresetPtr()->setPositionIndex(position);
}
} // namespace KV::Preset
