#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The record size and its diameters.
#define KV_RECORD_LAYOUT_LIST(X) \
    X(TwelveInch, 0) X(TenInch, 1) X(SevenInch, 2) X(Custom, 3)
KV_ENUM_CLASS(KvRecordLayout, std::int32_t, KV_RECORD_LAYOUT_LIST)
#undef KV_RECORD_LAYOUT_LIST
} // namespace KV::Data
