/*
 * Sets up, copies, hashes and stores the choices for the preview export. The same five items go
 * through the hash and the JSON, and the record holds no display units, so only the audio format
 * and the path need setup.
 */
#include "Components/ProjectData/ApplicationSettings/KvExportPreviewSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvSharedSettingsPools.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
KvExportPreviewSettings::KvExportPreviewSettings()
{
    SharedSettingsPools::setAudioFormatPool(m_export_audio_format);
    SharedSettingsPools::setExportPath(m_export_path);
}

void KvExportPreviewSettings::assignFrom(const KvExportPreviewSettings& other)
{
    // Opened first and closed on return, which keeps the whole copy inside one group change.
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationExportPreviewSettings);
    *this = other;
}

std::size_t KvExportPreviewSettings::getHash() const
{
    return ValueHash::combined(m_export_audio_format, m_export_merge_tracks, m_export_normalize_audio,
                               m_export_include_issues, m_export_path);
}

void KvExportPreviewSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    // The path stays last, as load takes the items back in this sequence.
    archive(m_export_audio_format, m_export_merge_tracks, m_export_normalize_audio, m_export_include_issues,
            m_export_path);
}

void KvExportPreviewSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(m_export_audio_format, m_export_merge_tracks, m_export_normalize_audio, m_export_include_issues,
            m_export_path);
}
} // namespace KV::Data
