#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The context area of a change; an action's domain is the action with its low
// 8 bits cleared.
#define KV_NOTIFICATION_DOMAIN_LIST(X)                                                               \
    X(Unknown, 0) X(ProjectData, 256) X(LayoutSettingsDialog, 512) X(AnalysisSettingsDialog, 1024)   \
    X(ApplicationSettingsDialog, 2048) X(ExportDialog, 4096) X(EffectsDialog, 8192) X(Preset, 16384) \
    X(ProjectState, 32768)
KV_ENUM_CLASS(KvNotificationDomain, std::int32_t, KV_NOTIFICATION_DOMAIN_LIST)
#undef KV_NOTIFICATION_DOMAIN_LIST
} // namespace KV::Data
