#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <cereal/cereal.hpp>

#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/KvUuid.h"

namespace KV::Preset
{
using PresetId = KV::Util::KvUuid;

// Both is a filter only; a preset itself is always User or Factory.
#define KV_PRESET_TYPE_LIST(X) X(User, 0) X(Factory, 1) X(Both, 2)
KV_ENUM_CLASS(PresetType, std::int32_t, KV_PRESET_TYPE_LIST)
#undef KV_PRESET_TYPE_LIST

#define KV_PRESET_CLONE_TYPE_LIST(X) X(Duplicate, 0) X(Copy, 1)
KV_ENUM_CLASS(CloneType, std::int32_t, KV_PRESET_CLONE_TYPE_LIST)
#undef KV_PRESET_CLONE_TYPE_LIST

// The descriptor of one preset. The settings it stands for live in the preset
// item; only name, description, id and position are persistent, the three
// flags are derived in memory. Presets are compared by id.
class KvPreset
{
public:
    using Ptr = std::shared_ptr<KvPreset>;

    static constexpr std::size_t MaxDescriptionSize = 0xFFFE;

    // A new random id and no position yet, so the preset is not valid until
    // the container places it.
    explicit KvPreset(std::string preset_name);

    const std::string& getName() const noexcept { return m_name; }
    void setName(std::string name);
    const std::string& getDescription() const noexcept { return m_description; }
    void setDescription(std::string description) { m_description = std::move(description); }
    const PresetId& getId() const noexcept { return m_id; }
    void setId(PresetId id) { m_id = std::move(id); }
    bool isFactoryPreset() const noexcept { return m_factory_preset; }
    void setFactoryPreset(bool factory) noexcept { m_factory_preset = factory; }
    PresetType getPresetType() const noexcept { return m_factory_preset ? PresetType::Factory : PresetType::User; }
    bool isModified() const noexcept { return m_modified; }
    void setModified(bool modified) noexcept { m_modified = modified; }
    bool isDefaultPreset() const noexcept { return m_default_preset; }
    void setIsDefaultPreset(bool is_default) noexcept { m_default_preset = is_default; }
    std::int32_t getPositionIndex() const noexcept { return m_position_index; }
    void setPositionIndex(std::int32_t index);

    bool isValid() const;
    bool matchesPresetType(PresetType type) const noexcept;

    // Copy keeps the identity; Duplicate makes a new, unplaced user preset.
    Ptr clone(CloneType type) const;

    std::string getLogText() const;
    std::uint64_t getHash() const;

    bool operator==(const KvPreset& other) const { return m_id == other.m_id; }
    bool operator!=(const KvPreset& other) const { return !(*this == other); }

    // Persistent members in file order; the archive reports missing members.
    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version);

private:
    friend class cereal::access;
    // For the document reader only: an empty name, a new id, no position.
    KvPreset() = default;

    std::string m_name;
    std::string m_description;
    PresetId m_id;
    bool m_factory_preset = false;
    bool m_modified = false;
    bool m_default_preset = false;
    std::int32_t m_position_index = -1;
};
template <class Archive>
void KvPreset::serialize(Archive& archive, std::uint32_t)
{
    archive(cereal::make_nvp("preset_name", m_name), cereal::make_nvp("description", m_description),
            cereal::make_nvp("id", m_id), cereal::make_nvp("position_index", m_position_index));
    KV_POSTCONDITION(m_position_index >= 0);
}
} // namespace KV::Preset
