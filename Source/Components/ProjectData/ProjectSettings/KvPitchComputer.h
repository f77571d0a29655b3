#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The pitch computer that drives the lathe.
#define KV_PITCH_COMPUTER_LIST(X) \
    X(VMS80, 0) X(Pitch18, 1) X(VMS70, 2) X(Zuma, 3) X(DJR, 4) X(Vantrel, 5) X(ComingSoon, 6)
KV_ENUM_CLASS(KvPitchComputer, std::int32_t, KV_PITCH_COMPUTER_LIST)
#undef KV_PITCH_COMPUTER_LIST
} // namespace KV::Data
