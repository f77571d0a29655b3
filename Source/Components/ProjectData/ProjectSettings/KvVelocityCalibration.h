#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The reference velocity of 0 dB analog studio level.
#define KV_VELOCITY_CALIBRATION_LIST(X) \
    X(DIN, 0) X(NAB, 1) X(Custom, 2)
KV_ENUM_CLASS(KvVelocityCalibration, std::int32_t, KV_VELOCITY_CALIBRATION_LIST)
#undef KV_VELOCITY_CALIBRATION_LIST
} // namespace KV::Data
