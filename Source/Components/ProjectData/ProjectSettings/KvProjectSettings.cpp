/*
 * Passes each operation on a project's settings down to its parts. Copying runs through the
 * assignFrom() of layout, analysis and preview, and the hash is combined from theirs.
 */
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"

namespace KV::Data
{
void KvProjectSettings::assignFrom(const KvProjectSettings& other, SettingsChangeOrigin origin)
{
    // Opened before the first copy and alive until the last, so the changes of all the parts fall
    // within one group change.
    KvProjectDataGroupChangeContext context(m_item_group_id);
    m_layout_settings.assignFrom(other.m_layout_settings, origin);
    m_analysis_settings.assignFrom(other.m_analysis_settings, origin);
    m_preview_settings.assignFrom(other.m_preview_settings, origin);
    // Plain assignment without the origin: no settings message is posted from here for these
    // switches.
    m_debug_settings = other.m_debug_settings;
}

std::size_t KvProjectSettings::getHash() const
{
    return ValueHash::combined(m_layout_settings.getHash(), m_analysis_settings.getHash(),
                               m_preview_settings.getHash());
}

void KvProjectSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(cereal::make_nvp("layout", m_layout_settings), cereal::make_nvp("analysis", m_analysis_settings),
            cereal::make_nvp("preview", m_preview_settings));
}

void KvProjectSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // cereal looks these names up and throws when one is missing, so renaming one here or in
    // save() makes existing projects unreadable.
    archive(cereal::make_nvp("layout", m_layout_settings), cereal::make_nvp("analysis", m_analysis_settings),
            cereal::make_nvp("preview", m_preview_settings));
}
} // namespace KV::Data
