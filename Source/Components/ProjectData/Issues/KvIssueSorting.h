#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The order of the issue lists.
#define KV_ISSUE_SORTING_LIST(X) \
    X(Timestamp, 0) X(Relevance, 1)
KV_ENUM_CLASS(KvIssueSorting, std::int32_t, KV_ISSUE_SORTING_LIST)
#undef KV_ISSUE_SORTING_LIST
} // namespace KV::Data
