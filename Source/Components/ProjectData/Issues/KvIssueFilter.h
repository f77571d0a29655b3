#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// Which issue levels the issue lists show.
#define KV_ISSUE_FILTER_LIST(X) \
    X(WarningsAndErrors, 0) X(WarningsOnly, 1) X(ErrorsOnly, 2)
KV_ENUM_CLASS(KvIssueFilter, std::int32_t, KV_ISSUE_FILTER_LIST)
#undef KV_ISSUE_FILTER_LIST
} // namespace KV::Data
