#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// Who caused a settings change. Records that own a settings-changed message
// post it for every origin but NoMessage.
//   SettingsDialog: a settings dialog applied its values
//   ProjectOrPreset: a new project, a preset the user applied, settings stored into a preset
//   ProjectFileOrDefaultPreset: a project file was read or the default preset applied
#define KV_SETTINGS_CHANGE_ORIGIN_LIST(X) \
    X(NoMessage, 0) X(SettingsDialog, 1) X(ProjectOrPreset, 2) X(ProjectFileOrDefaultPreset, 3)
KV_ENUM_CLASS(SettingsChangeOrigin, std::int32_t, KV_SETTINGS_CHANGE_ORIGIN_LIST)
#undef KV_SETTINGS_CHANGE_ORIGIN_LIST
} // namespace KV::Data
