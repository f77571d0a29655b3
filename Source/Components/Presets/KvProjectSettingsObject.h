#pragma once

#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/Presets/KvProjectSettingSerializer_v200.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"

namespace KV::Data
{
// The object that holds project settings in a document ("project_settings"
// of the settings document, "settings" of a preset): the settings' class
// version, then the body as the project settings serializer writes it.
//   archive(cereal::make_nvp("settings", KvProjectSettingsObject{&settings}));
struct KvProjectSettingsObject
{
    KvProjectSettings* settings;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t) const
    {
        KvProjectSettingSerializer_v200(*settings).save(archive);
    }
    void load(cereal::JSONInputArchive& archive, std::uint32_t version)
    {
        KvProjectSettingSerializer_v200(*settings).load(archive, version);
    }
};
} // namespace KV::Data

// The object carries the class version of the settings record itself.
CEREAL_CLASS_VERSION(KV::Data::KvProjectSettingsObject,
                     ::cereal::detail::Version<KV::Data::KvProjectSettings>::registerVersion())
