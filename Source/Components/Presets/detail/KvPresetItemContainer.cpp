/*
 * Stores the preset items in one list and answers queries by type, id and position from it. An
 * added item is first checked against the stored ones and adjusted where its id or position
 * clashes. Sorted descriptor copies are cached per type and rebuilt when the hash over the whole
 * list differs from the one they were built at. The public operations take the mutex and then use
 * helpers that do not lock, so code already holding it must stay with those helpers.
 */
#include "Components/Presets/detail/KvPresetItemContainer.h"

#include <algorithm>

#include "Components/Presets/detail/KvPresetCache.h"
#include "Components/Presets/detail/KvPresetPositionChanger.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Preset
{
namespace
{
// The clamp keeps the array access in bounds even if execution goes on after the assertion: a
// value of 5 would use entry 2, and a negative one turns into a huge unsigned number and ends
// there too.
std::size_t indexOf(PresetType type)
{
    const auto index = static_cast<std::size_t>(type);
    KV_ASSERT(index < 3);
    return std::min<std::size_t>(index, 2);
}
} // namespace

KvPresetPtrVector KvPresetItemContainer::PresetsCache::getPresets(PresetType type) const
{
    const std::size_t index = indexOf(type);
    // A hash of 0 marks a list that was never built, so callers compare getHash with the
    // container's hash before they ask for the list.
    KV_ASSERT(m_data[index].m_hash != 0);
    return m_data[index].m_presets;
}

void KvPresetItemContainer::PresetsCache::setPresets(PresetType type, const KvPresetPtrVector& presets,
                                                     std::size_t hash)
{
    auto& entry = m_data[indexOf(type)];
    entry.m_presets = presets;
    entry.m_hash = hash;
}

std::size_t KvPresetItemContainer::PresetsCache::getHash(PresetType type) const
{
    return m_data[indexOf(type)].m_hash;
}

KvPresetItemContainer::KvPresetItemContainer()
{
    // If the configuration item is not found, the default start position from the class definition
    // stays in force.
    if (const auto* item = KV::Config::findConfigItem<6>())
        m_first_user_position_index = item->get();
}

std::size_t KvPresetItemContainer::size() const
{
    std::lock_guard lock(m_mutex);
    return m_preset_item_vector.size();
}

std::size_t KvPresetItemContainer::count(PresetType type) const
{
    std::lock_guard lock(m_mutex);
    return getPresetItems(type).size();
}

// The item must be non-null and have a descriptor. Changes are made on the passed item itself, so
// the caller sees the final id and position through its own pointer. It is appended only after the
// loop, so its own position does not count when the next free one is looked up.
Result KvPresetItemContainer::addPresetItem(KvPresetItem::Ptr item)
{
    std::lock_guard lock(m_mutex);
    KvPreset& added = *item->getPresetPtr();
    for (const auto& existing : m_preset_item_vector)
    {
        makeIdUnique(*existing->getPresetPtr(), added);
        makePositionIndexUnique(*existing->getPresetPtr(), added);
    }
    m_preset_item_vector.push_back(std::move(item));
    return Result::Ok;
}

void KvPresetItemContainer::makeIdUnique(const KvPreset& existing, KvPreset& added) const
{
    if (existing.getId() != added.getId())
        return;
    KV_LOG(Info, Preset,
           "Preset id has not unique id. Presets : \"" << existing.getName() << "\" and \"" << added.getName()
                                                        << "\". Setting new id.");
    // The added preset gives way and the stored one keeps its id, so ids already handed out stay
    // valid.
    added.setId(PresetId());
}

// Assigns a new position when the added preset has none (-1) or has the same one as `existing`.
// With user presets at 1000 and 1001, an added user preset that also claims 1000 gets 1002.
// Otherwise its position is left alone.
void KvPresetItemContainer::makePositionIndexUnique(const KvPreset& existing, KvPreset& added) const
{
    const bool unset = added.getPositionIndex() == -1;
    if (unset)
        KV_LOG(Info, Preset, "Preset position will be set. Preset-Id: " << added.getId().toStdString());
    if (existing.getPositionIndex() == added.getPositionIndex())
        KV_LOG(Info, Preset,
               "Preset position id is not unique. Will be adapted. Preset-Id: " << added.getId().toStdString());
    else if (!unset)
        return;

    const int index = getNextPositionIndex(added.getPresetType());
    added.setPositionIndex(index);
    KV_LOG(Info, Preset, "Preset position set. Preset-Id:" << added.getId().toStdString() << ", PositionId:" << index);
}

// Continues after the highest position of the type and does not fill gaps: 0, 1 and 5 give 6. If
// no preset of the type has a position, factory presets start at 0 and the others at the user
// start position. The caller must hold the mutex.
int KvPresetItemContainer::getNextPositionIndex(PresetType type) const
{
    int highest = -1;
    for (const auto& item : m_preset_item_vector)
        if (item->getPresetPtr()->matchesPresetType(type))
            highest = std::max(highest, item->getPresetPtr()->getPositionIndex());
    if (highest != -1)
        return highest + 1;
    return type == PresetType::Factory ? 0 : m_first_user_position_index;
}

Result KvPresetItemContainer::removePresetItem(const PresetId& id)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_preset_item_vector.begin(), m_preset_item_vector.end(),
                                    [&id](const auto& item) { return item->getPresetPtr()->getId() == id; });
    if (found == m_preset_item_vector.end())
        return Result::ContainerDeletingPresetFailed;
    // This releases only the container's reference; an item still held elsewhere lives on.
    m_preset_item_vector.erase(found);
    return Result::Ok;
}

KvPresetItem::Ptr KvPresetItemContainer::getPresetItem(const PresetId& id, SafetyCheck safety_check) const
{
    std::lock_guard lock(m_mutex);
    return getPresetItemNoLock(id, safety_check);
}

KvPresetItem::Ptr KvPresetItemContainer::getPresetItemNoLock(const PresetId& id, SafetyCheck safety_check) const
{
    for (const auto& item : m_preset_item_vector)
        if (item->getPresetPtr()->getId() == id)
            return item;
    // The assertion only flags an id that was expected to exist. The result is still null, so
    // callers have to check it in both modes.
    if (safety_check == SafetyCheck::Enabled)
        KV_ASSERT(!"No item found for given preset id.");
    return {};
}

std::vector<KvPresetItem::Ptr> KvPresetItemContainer::getPresetItems(PresetType type) const
{
    std::vector<KvPresetItem::Ptr> items;
    for (const auto& item : m_preset_item_vector)
        if (item->getPresetPtr()->matchesPresetType(type))
            items.push_back(item);
    return items;
}

// A sum does not depend on the order of the items, so sorting the list leaves it unchanged. It
// covers both preset types, so a change to a user preset also makes the cached factory list
// outdated.
std::size_t KvPresetItemContainer::getHash() const
{
    std::size_t sum = 0;
    for (const auto& item : m_preset_item_vector)
        sum += static_cast<std::size_t>(item->getHash());
    return sum;
}

// The list must not be empty. While the hash is unchanged, repeated calls return the same cloned
// descriptors and leave `rebuilt` false; `rebuilt` is true only when new clones were made.
KvPresetPtrVector KvPresetItemContainer::getPresets(PresetType type, bool& rebuilt)
{
    std::lock_guard lock(m_mutex);
    KV_PRECONDITION(m_preset_item_vector.size() > 0);
    rebuilt = false;
    if (getHash() == m_presets_cache.getHash(type))
        return m_presets_cache.getPresets(type);

    KvPresetPositionChanger::sortByPosition(m_preset_item_vector);
    KvPresetPtrVector presets;
    for (const auto& item : m_preset_item_vector)
        if (item->getPresetPtr()->matchesPresetType(type))
            presets.push_back(item->getPresetPtr()->clone(CloneType::Copy));
    std::sort(presets.begin(), presets.end(), [](const KvPreset::Ptr& a, const KvPreset::Ptr& b)
              { return a->getPositionIndex() < b->getPositionIndex(); });
    // The hash is stored with the list so that the next call can recognise an unchanged container.
    m_presets_cache.setPresets(type, presets, getHash());
    rebuilt = true;
    return presets;
}

Result KvPresetItemContainer::changePosition(const PresetId& id, PositionChangeDirection direction, int steps,
                                             std::vector<KvPresetItem::Ptr>& changed)
{
    std::lock_guard lock(m_mutex);
    const auto item = getPresetItemNoLock(id, SafetyCheck::Enabled);
    if (!item)
        return Result::Ok;
    // This is a separate vector of shared pointers. Sorting it does not reorder the stored list,
    // but new positions reach the stored items.
    auto items = getPresetItems(item->getPresetPtr()->getPresetType());
    KvPresetPositionChanger(items, item, direction, steps).execute(changed);
    return Result::Ok;
}

// Recomputes both flags for every item. When no id matches the cache's default id, or there is no
// cache, the factory preset with the lowest position becomes the default: with factory presets at
// 0 and 3, the one at 0. Without factory presets none is marked.
void KvPresetItemContainer::updatePresetFlags()
{
    std::lock_guard lock(m_mutex);
    const auto cache = KvPresetCache::getInstance();
    const PresetId default_id = cache ? cache->getDefaultPresetId() : PresetId::null();
    KvPresetItem::Ptr fallback;
    bool matched = false;
    for (const auto& item : m_preset_item_vector)
    {
        const auto preset = item->getPresetPtr();
        if (preset->isFactoryPreset() &&
            (!fallback || preset->getPositionIndex() < fallback->getPresetPtr()->getPositionIndex()))
            fallback = item;
        item->updateModifiedFlag();
        const bool is_default = preset->getId() == default_id;
        preset->setIsDefaultPreset(is_default);
        matched = matched || is_default;
    }
    if (!matched && fallback)
    {
        fallback->getPresetPtr()->setIsDefaultPreset(true);
        KV_LOG(Debug, Preset, "No default preset found. Setting it to the first factory preset.");
    }
}

bool KvPresetItemContainer::updatePresetItem(const PresetId& id, const std::function<void(KvPresetItem&)>& change)
{
    std::lock_guard lock(m_mutex);
    const auto item = getPresetItemNoLock(id, SafetyCheck::Disabled);
    if (!item)
        return false;
    // The callback runs with the mutex held, so it must not call container methods that lock.
    change(*item);
    return true;
}
} // namespace KV::Preset
