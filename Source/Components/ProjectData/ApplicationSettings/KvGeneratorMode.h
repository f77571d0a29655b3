#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The signal of the test-signal generator.
#define KV_GENERATOR_MODE_LIST(X) \
    X(Off, 0) X(Sine, 1) X(Noise, 2) X(Sweep, 3)
KV_ENUM_CLASS(KvGeneratorMode, std::int32_t, KV_GENERATOR_MODE_LIST)
#undef KV_GENERATOR_MODE_LIST
} // namespace KV::Data
