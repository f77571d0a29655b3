#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The playback speed of the record.
#define KV_PLAYBACK_SPEED_LIST(X) \
    X(ThirtyThree, 0) X(FourtyFive, 1) X(Custom, 2)
KV_ENUM_CLASS(KvPlaybackSpeed, std::int32_t, KV_PLAYBACK_SPEED_LIST)
#undef KV_PLAYBACK_SPEED_LIST
} // namespace KV::Data
