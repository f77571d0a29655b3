#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The cutting lathe the groove is laid out for.
#define KV_LATHE_MODEL_LIST(X) \
    X(VMS80, 0) X(VMS70, 1) X(Vantrel, 2) X(ComingSoon, 3)
KV_ENUM_CLASS(KvLatheModel, std::int32_t, KV_LATHE_MODEL_LIST)
#undef KV_LATHE_MODEL_LIST
} // namespace KV::Data
