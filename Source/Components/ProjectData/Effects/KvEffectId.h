#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The kind of an audio effect.
#define KV_EFFECT_ID_LIST(X) \
    X(Unknown, 0) X(Gain, 1) X(HighPass, 2) X(LowPass, 3) X(LowShelf, 4) X(HighShelf, 5) \
    X(Elliptic, 6) X(DCBlocker, 7) X(RIAAPre, 8) X(RIAAPost, 9)
KV_ENUM_CLASS(KvEffectId, std::int32_t, KV_EFFECT_ID_LIST)
#undef KV_EFFECT_ID_LIST
} // namespace KV::Data
