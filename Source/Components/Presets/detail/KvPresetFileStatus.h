#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Preset
{
// The result of the preset file operations. PartlyFailed comes only from
// loading a folder: some files loaded, some failed.
#define KV_PRESET_FILE_STATUS_LIST(X) X(Ok, 0) X(PartlyFailed, 1) X(Failed, 2)
KV_ENUM_CLASS(FileStatus, std::int32_t, KV_PRESET_FILE_STATUS_LIST)
#undef KV_PRESET_FILE_STATUS_LIST
} // namespace KV::Preset
