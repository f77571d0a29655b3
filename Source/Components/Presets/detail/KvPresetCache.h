#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Utilities/KvUuid.h"

namespace KV::Preset
{
// The process-wide snapshot of the current project settings with its hash,
// and the default preset id, against which every preset is compared. The
// preset handler creates the one instance and releases it. The change
// callback stores settings on whichever thread changed project data while the
// message thread copies them into new presets, so a stored snapshot is never
// changed: a store builds a new one and swaps it in under the mutex.
class KvPresetCache
{
public:
    using Ptr = std::shared_ptr<KvPresetCache>;

    // Default project settings with their hash, the null default id.
    KvPresetCache();

    // A copy of the instance pointer; empty before createInstance and after
    // resetInstance. A holder keeps its instance alive past a reset.
    static Ptr getInstance();
    static void createInstance();
    static void resetInstance();

    // A copy: the snapshot may be replaced on another thread meanwhile.
    KV::Data::KvProjectSettings getSettings() const;
    // Stores a copy and its hash. Posts no settings message.
    void setSettings(const KV::Data::KvProjectSettings& settings);
    std::uint64_t getSettingsHash() const;

    KV::Util::KvUuid getDefaultPresetId() const;
    void setDefaultPresetId(const KV::Util::KvUuid& id);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const KV::Data::KvProjectSettings> m_settings;
    std::uint64_t m_settings_hash = 0;
    KV::Util::KvUuid m_default_preset_id = KV::Util::KvUuid::null();

    static inline std::mutex m_instance_mutex;
    static inline Ptr m_instance;
};
} // namespace KV::Preset
