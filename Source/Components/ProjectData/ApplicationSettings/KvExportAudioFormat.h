#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The audio format of exported files.
#define KV_EXPORT_AUDIO_FORMAT_LIST(X) \
    X(WAV32, 0) X(WAV24, 1) X(FLAC, 2)
KV_ENUM_CLASS(KvExportAudioFormat, std::int32_t, KV_EXPORT_AUDIO_FORMAT_LIST)
#undef KV_EXPORT_AUDIO_FORMAT_LIST
} // namespace KV::Data
