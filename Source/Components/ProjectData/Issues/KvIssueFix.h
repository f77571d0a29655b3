#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The remedy an analysis issue suggests.
#define KV_ISSUE_FIX_LIST(X) \
    X(Undefined, 0) X(ReduceBass, 1) X(ReduceTreble, 2) X(ReduceStereoWidth, 3) X(IncreaseLand, 4)
KV_ENUM_CLASS(KvIssueFix, std::int32_t, KV_ISSUE_FIX_LIST)
#undef KV_ISSUE_FIX_LIST
} // namespace KV::Data
