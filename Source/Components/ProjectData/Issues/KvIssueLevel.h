#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// How serious an analysis issue is.
#define KV_ISSUE_LEVEL_LIST(X) \
    X(Undefined, 0) X(Info, 1) X(Notice, 2) X(Warning, 3) X(Error, 4)
KV_ENUM_CLASS(KvIssueLevel, std::int32_t, KV_ISSUE_LEVEL_LIST)
#undef KV_ISSUE_LEVEL_LIST
} // namespace KV::Data
