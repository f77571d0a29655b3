#pragma once

#include "Utilities/KvEnumNames.h"

#include <cstdint>

namespace KV::Waveform
{
// The four overviews of a side: digital master and analog preview, each at
// millisecond and at full sample resolution.
#define KV_AUDIO_THUMBNAIL_TYPE_LIST(X) X(Master, 0) X(DetailedMaster, 1) X(Preview, 2) X(DetailedPreview, 3)
KV_ENUM_CLASS(KvAudioThumbnailType, std::int32_t, KV_AUDIO_THUMBNAIL_TYPE_LIST)
#undef KV_AUDIO_THUMBNAIL_TYPE_LIST
} // namespace KV::Waveform
