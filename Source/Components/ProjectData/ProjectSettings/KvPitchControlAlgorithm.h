#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// How fast the automatic pitch control reacts.
#define KV_PITCH_CONTROL_ALGORITHM_LIST(X) \
    X(Fast, 0) X(Slow, 1)
KV_ENUM_CLASS(KvPitchControlAlgorithm, std::int32_t, KV_PITCH_CONTROL_ALGORITHM_LIST)
#undef KV_PITCH_CONTROL_ALGORITHM_LIST
} // namespace KV::Data
