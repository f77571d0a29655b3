#include "Components/Presets/KvProjectSettingSerializer_v200.h"

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"

namespace KV::Data
{
// The records hold the body's layout (their own versioned members), so one
// form serves the presets, the settings document and the records' archives.
void KvProjectSettingSerializer_v200::save(cereal::JSONOutputArchive& archive) const
{
    m_settings.save(archive, static_cast<std::uint32_t>(m_version));
}

void KvProjectSettingSerializer_v200::load(cereal::JSONInputArchive& archive, std::uint32_t class_version)
{
    m_settings.load(archive, class_version);
}
} // namespace KV::Data
