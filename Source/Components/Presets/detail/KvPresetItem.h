#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>

#include "Components/Presets/KvProjectSettingsObject.h"
#include "Components/Presets/detail/KvPreset.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// Whether applying a preset reports its settings as the user's choice (No:
// the settings messages carry "preset applied") or as taken over (Yes: the
// default preset of a new project).
#define KV_SEND_NOTIFICATION_LIST(X) X(No, 0) X(Yes, 1)
KV_ENUM_CLASS(SendNotification, std::int32_t, KV_SEND_NOTIFICATION_LIST)
#undef KV_SEND_NOTIFICATION_LIST
} // namespace KV::Data

namespace KV::Preset
{
// One preset as the application keeps it: the descriptor and a snapshot of
// the project settings it stands for. Snapshot changes are made under the
// preset notification action, so they are never taken for project changes.
// The descriptor's modified flag tells whether the snapshot differs from the
// project's current settings (held by the preset cache).
class KvPresetItem
{
public:
    using Ptr = std::shared_ptr<KvPresetItem>;

    // Default settings, no descriptor, no file name; filled by the readers.
    KvPresetItem() = default;
    // A new descriptor of that name holding the current settings.
    explicit KvPresetItem(std::string name);
    // Member-wise: the descriptor is shared, the settings are copied.
    KvPresetItem(const KvPresetItem& other);

    // Copy keeps the identity; Duplicate makes a new unplaced user preset.
    // The file name is not copied.
    Ptr clone(CloneType type) const;

    // Makes the snapshot the preset cache's settings and the project's
    // settings. The caller holds the project-data write lock.
    void applyPresetSettings(KV::Data::SendNotification send);

    void takeCurrentSettings();
    void updateModifiedFlag();
    // False when no preset cache exists (the application is shutting down).
    bool isEqualToCurrentSettings() const;

    std::uint64_t getHash() const;

    KvPreset::Ptr getPresetPtr() const { return m_preset; }
    void setPresetPtr(KvPreset::Ptr preset) { m_preset = std::move(preset); }
    std::string getFilename() const { return m_filename; }
    void setFilename(std::string file_name) { m_filename = std::move(file_name); }

    KV::Data::KvProjectSettings& getSettings() noexcept { return m_settings; }
    const KV::Data::KvProjectSettings& getSettings() const noexcept { return m_settings; }

    // The item's part of a preset document: its class version, "preset_data"
    // (the shared descriptor) and "settings".
    template <class Archive>
    void serialize(Archive& archive, std::uint32_t)
    {
        archive(cereal::make_nvp("preset_data", m_preset),
                cereal::make_nvp("settings", KV::Data::KvProjectSettingsObject{&m_settings}));
    }

private:
    KV::Data::KvProjectSettings m_settings;
    KvPreset::Ptr m_preset;
    std::string m_filename;
};
} // namespace KV::Preset

CEREAL_CLASS_VERSION(KV::Preset::KvPresetItem, 200)
CEREAL_CLASS_VERSION(KV::Preset::KvPreset, 200)
