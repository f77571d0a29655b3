#pragma once

#include <cstdint>
#include <string_view>

#include "Components/ProjectData/Typewrapper/KvNotificationDomain.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// What code marks its changes with (KvNotificationChangeInfo); each area's
// general action equals its domain.
#define KV_NOTIFICATION_ACTION_LIST(X)                                                               \
    X(Unknown, 0) X(ProjectData_General, 256) X(ProjectData_ReadApplicationSettings, 257)            \
    X(LayoutSettingsDialog_General, 512) X(AnalysisSettingsDialog_General, 1024)                     \
    X(ApplicationSettingsDialog_General, 2048) X(ExportDialog_General, 4096)                         \
    X(EffectsDialog_General, 8192) X(Preset_General, 16384) X(ProjectState_General, 32768)
KV_ENUM_CLASS(KvNotificationAction, std::int32_t, KV_NOTIFICATION_ACTION_LIST)
#undef KV_NOTIFICATION_ACTION_LIST

// The name of an action or domain as notifications and registration entries
// print it: only values up to 512 are named, others print no name.
template <typename E>
constexpr std::string_view getNotificationContextName(E value) noexcept
{
    return static_cast<std::int32_t>(value) <= 512 ? KV::Enum::name(value) : std::string_view{};
}

constexpr KvNotificationDomain getDomainOfAction(KvNotificationAction action) noexcept
{
    return static_cast<KvNotificationDomain>(static_cast<std::int32_t>(action) & 0xff00);
}
} // namespace KV::Data
