#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The playback stylus shape chosen for the analog preview.
#define KV_PREVIEW_STYLUS_LIST(X) \
    X(Spherical, 0) X(Elliptical, 1) X(SuperFine, 2)
KV_ENUM_CLASS(KvPreviewStylus, std::int32_t, KV_PREVIEW_STYLUS_LIST)
#undef KV_PREVIEW_STYLUS_LIST
} // namespace KV::Data
