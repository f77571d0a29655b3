#pragma once

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"
#include "Components/ProjectData/ApplicationSettings/KvExportAudioFormat.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Utilities/KvFile.h"

namespace KV::Data::SharedSettingsPools
{
// Pools and defaults that several application settings records share.

inline void setAudioFormatPool(KvSettingsEnumItem<KvExportAudioFormat>& item)
{
    item.setValuePool({KvExportAudioFormat::WAV32, KvExportAudioFormat::WAV24, KvExportAudioFormat::FLAC},
                      KvExportAudioFormat::WAV24);
}

inline void setDisplayUnitsPool(KvSettingsEnumItem<KvDisplayUnits>& item)
{
    item.setValuePool({KvDisplayUnits::Metric, KvDisplayUnits::Imperial}, KvDisplayUnits::Metric);
}

// Exports go to the user's desktop until the user chooses another folder.
inline void setExportPath(KvSettingsFileItem& item)
{
    item.initialise(KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserDesktop));
}
} // namespace KV::Data::SharedSettingsPools
