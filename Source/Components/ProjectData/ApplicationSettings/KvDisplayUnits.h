#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The units lengths and velocities are shown in.
#define KV_DISPLAY_UNITS_LIST(X) \
    X(Metric, 0) X(Imperial, 1)
KV_ENUM_CLASS(KvDisplayUnits, std::int32_t, KV_DISPLAY_UNITS_LIST)
#undef KV_DISPLAY_UNITS_LIST
} // namespace KV::Data
