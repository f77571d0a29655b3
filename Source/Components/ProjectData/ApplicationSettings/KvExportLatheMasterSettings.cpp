/*
 * Sets up, copies, hashes and stores the choices for the lathe master export. It differs from the
 * preview record in having display units and a track list flag, and it stores the units in a form
 * of their own. save and load therefore run in three steps that have to stay in the same order.
 */
#include "Components/ProjectData/ApplicationSettings/KvExportLatheMasterSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvSharedSettingsPools.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsJson.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
KvExportLatheMasterSettings::KvExportLatheMasterSettings()
{
    SharedSettingsPools::setAudioFormatPool(m_export_audio_format);
    SharedSettingsPools::setDisplayUnitsPool(m_display_units_export_lathe_master);
    SharedSettingsPools::setExportPath(m_export_path);
}

void KvExportLatheMasterSettings::assignFrom(const KvExportLatheMasterSettings& other)
{
    // The context spans the assignment, so listeners can take the copied items as one group
    // change.
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationExportLatheMasterSettings);
    *this = other;
}

std::size_t KvExportLatheMasterSettings::getHash() const
{
    return ValueHash::combined(m_export_audio_format, m_export_merge_tracks, m_export_normalize_audio,
                               m_export_include_issues, m_display_units_export_lathe_master,
                               m_export_include_track_list, m_export_path);
}

void KvExportLatheMasterSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    // The call is split because the units need a different writer; their place after the issues
    // flag is part of the stored order. Imperial is written as 1, Metric as 0.
    archive(m_export_audio_format, m_export_merge_tracks, m_export_normalize_audio, m_export_include_issues);
    // Written as its number: stored files rely on it.
    SettingsJson::saveAsNumber(archive, m_display_units_export_lathe_master);
    archive(m_export_include_track_list, m_export_path);
}

void KvExportLatheMasterSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(m_export_audio_format, m_export_merge_tracks, m_export_normalize_audio, m_export_include_issues);
    // Stands exactly where save writes the units, between the issues flag and the track list flag.
    SettingsJson::loadNumberOrName(archive, m_display_units_export_lathe_master);
    archive(m_export_include_track_list, m_export_path);
}
} // namespace KV::Data
