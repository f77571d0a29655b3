#pragma once

#include <cstdint>

#include "Components/Presets/KvIProjectSettingsSerializer.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
class KvProjectSettings;

// The project settings body shared by presets ("settings") and the project's
// settings document ("project_settings"): the members "layout", "analysis"
// and "preview", appended to the object the caller has opened (the caller
// writes the settings' own class version). Made on the stack for one call;
// opens no file, catches nothing and takes no lock.
class KvProjectSettingSerializer_v200 : public KvIProjectSettingsSerializer
{
public:
    static constexpr std::int32_t Version = 200;

    explicit KvProjectSettingSerializer_v200(KvProjectSettings& settings) noexcept : m_settings(settings) {}

    std::int32_t getVersion() const override { return m_version; }

    void save(cereal::JSONOutputArchive& archive) const;
    // Reads the members by name; the class version is not consulted. A
    // failure is the archive's exception; values read before it stay.
    void load(cereal::JSONInputArchive& archive, std::uint32_t class_version);

private:
    std::int32_t m_version = Version;
    KvProjectSettings& m_settings;
};
} // namespace KV::Data
