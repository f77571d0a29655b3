#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/Presets/detail/KvPresetItem.h"
#include "Threading/MutexWrapper.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Preset
{
// Every preset item of the running application, factory and user presets in
// one list. Keeps ids and position indexes unique, hands out sorted copies
// per type (rebuilt only when some preset changed), finds, removes and moves
// items and derives the modified and default flags. Every operation that
// reads or writes the list runs under the container's mutex.
class KvPresetItemContainer
{
public:
#define KV_PRESET_SAFETY_CHECK_LIST(X) X(Enabled, 0) X(Disabled, 1)
    KV_MEMBER_ENUM_CLASS(SafetyCheck, std::int32_t, KV_PRESET_SAFETY_CHECK_LIST)
#undef KV_PRESET_SAFETY_CHECK_LIST

    // The lists last handed out, one per preset type, with the container
    // hash they were built at (0: never built).
    class PresetsCache
    {
    public:
        KvPresetPtrVector getPresets(PresetType type) const;
        void setPresets(PresetType type, const KvPresetPtrVector& presets, std::size_t hash);
        std::size_t getHash(PresetType type) const;

    private:
        struct Entry
        {
            KvPresetPtrVector m_presets;
            std::size_t m_hash = 0;
        };
        std::array<Entry, 3> m_data;
    };

    KvPresetItemContainer();

    std::size_t size() const;
    // The number of presets of the type (Both counts all).
    std::size_t count(PresetType type) const;

    // Makes the new item's id and position unique, then appends it. Ok.
    Result addPresetItem(KvPresetItem::Ptr item);
    // Ok, or ContainerDeletingPresetFailed when no item has the id.
    Result removePresetItem(const PresetId& id);
    KvPresetItem::Ptr getPresetItem(const PresetId& id, SafetyCheck safety_check) const;
    // Copies of the descriptors of that type in position order.
    KvPresetPtrVector getPresets(PresetType type, bool& rebuilt);
    // Moves a preset within its type; `changed` receives the two items whose
    // positions were exchanged. An unknown id moves nothing. Ok.
    Result changePosition(const PresetId& id, PositionChangeDirection direction, int steps,
                          std::vector<KvPresetItem::Ptr>& changed);
    void updatePresetFlags();
    // Runs `change` on the stored item of that id under the mutex; false when
    // there is none.
    bool updatePresetItem(const PresetId& id, const std::function<void(KvPresetItem&)>& change);

    // Without the lock, for callers that hold it.
    KvPresetItem::Ptr getPresetItemNoLock(const PresetId& id, SafetyCheck safety_check) const;
    std::vector<KvPresetItem::Ptr> getPresetItems(PresetType type) const;
    int getNextPositionIndex(PresetType type) const;
    std::size_t getHash() const;

private:
    void makeIdUnique(const KvPreset& existing, KvPreset& added) const;
    void makePositionIndexUnique(const KvPreset& existing, KvPreset& added) const;

    std::vector<KvPresetItem::Ptr> m_preset_item_vector;
    int m_first_user_position_index = 1000;
    mutable Orlisk::Lib::Threading::MutexWrapper<std::mutex> m_mutex;
    PresetsCache m_presets_cache;
};
} // namespace KV::Preset
