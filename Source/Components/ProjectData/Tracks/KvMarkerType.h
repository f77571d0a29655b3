#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

// The kind of a track marker.
#define KV_MARKER_TYPE_LIST(X) \
    X(LeadIn, 0) X(LeadOut, 1)
KV_ENUM_CLASS(KvMarkerType, std::int32_t, KV_MARKER_TYPE_LIST)
#undef KV_MARKER_TYPE_LIST
