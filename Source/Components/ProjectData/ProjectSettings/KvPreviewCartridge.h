#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The cartridge type chosen for the analog preview.
#define KV_PREVIEW_CARTRIDGE_LIST(X) \
    X(MovingMagnet, 0) X(MovingIron, 1) X(MovingCoil, 2) X(StrainGauge, 3)
KV_ENUM_CLASS(KvPreviewCartridge, std::int32_t, KV_PREVIEW_CARTRIDGE_LIST)
#undef KV_PREVIEW_CARTRIDGE_LIST
} // namespace KV::Data
