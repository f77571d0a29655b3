#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The groove quantity an analysis issue is about.
#define KV_ANALYSIS_PARAMETER_LIST(X) \
    X(Width, 0) X(Depth, 1) X(Land, 2) X(Velocity, 3)
KV_ENUM_CLASS(KvAnalysisParameter, std::int32_t, KV_ANALYSIS_PARAMETER_LIST)
#undef KV_ANALYSIS_PARAMETER_LIST
} // namespace KV::Data
