/*
 * Bundles the preview, lathe master and issue export records and passes copying, hashing and
 * storage on to them. It adds no items of its own.
 */
#include "Components/ProjectData/ApplicationSettings/KvExportSettings.h"

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"

namespace KV::Data
{
void KvExportSettings::assignFrom(const KvExportSettings& other)
{
    // Names the application settings' group, so when KvApplicationSettings::assignFrom calls this,
    // the same group is opened a second time inside itself.
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationSettings);
    m_export_preview_settings.assignFrom(other.m_export_preview_settings);
    m_export_lathe_master_settings.assignFrom(other.m_export_lathe_master_settings);
    m_export_issue_settings.assignFrom(other.m_export_issue_settings);
}

std::size_t KvExportSettings::getHash() const
{
    // Built from the records' own hashes, so an item that a record leaves out is missing here too.
    return ValueHash::combined(m_export_issue_settings.getHash(), m_export_lathe_master_settings.getHash(),
                               m_export_preview_settings.getHash());
}

void KvExportSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    // The keys "preview", "lathe_master" and "issues" tie stored documents to the records;
    // changing one makes older documents unreadable for load.
    archive(cereal::make_nvp("preview", m_export_preview_settings),
            cereal::make_nvp("lathe_master", m_export_lathe_master_settings),
            cereal::make_nvp("issues", m_export_issue_settings));
}

void KvExportSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(cereal::make_nvp("preview", m_export_preview_settings),
            cereal::make_nvp("lathe_master", m_export_lathe_master_settings),
            cereal::make_nvp("issues", m_export_issue_settings));
}
} // namespace KV::Data
