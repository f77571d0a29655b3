#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// How much space the automatic pitch control saves.
#define KV_PITCH_CONTROL_MODE_LIST(X) \
    X(Eco, 0) X(Norm, 1)
KV_ENUM_CLASS(KvPitchControlMode, std::int32_t, KV_PITCH_CONTROL_MODE_LIST)
#undef KV_PITCH_CONTROL_MODE_LIST
} // namespace KV::Data
