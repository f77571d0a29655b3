#pragma once

#include "Utilities/KvEnumNames.h"

#include <cstdint>

namespace Orlisk::Typewrapper
{
// Why a wrapped value changed.
#define ORLISK_CHANGE_SOURCE_LIST(X) X(Unknown, 0) X(NotSet, 1) X(Assignment, 2) X(Setter, 3) X(Reset, 4)
KV_ENUM_CLASS(ChangeSource, std::int32_t, ORLISK_CHANGE_SOURCE_LIST)

// What to do about a change; tested as a bit set (bit 0: report it).
#define ORLISK_CHANGE_OPTIONS_LIST(X) X(None, 0) X(SendNotification, 1)
KV_ENUM_CLASS(ChangeOptions, std::int32_t, ORLISK_CHANGE_OPTIONS_LIST)

constexpr bool sendsNotification(ChangeOptions options) noexcept
{
    return (static_cast<std::int32_t>(options) & static_cast<std::int32_t>(ChangeOptions::SendNotification)) != 0;
}
} // namespace Orlisk::Typewrapper
