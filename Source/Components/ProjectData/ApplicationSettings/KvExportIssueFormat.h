#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The file format of the issue report.
#define KV_EXPORT_ISSUE_FORMAT_LIST(X) \
    X(Html, 0) X(Csv, 1)
KV_ENUM_CLASS(KvExportIssueFormat, std::int32_t, KV_EXPORT_ISSUE_FORMAT_LIST)
#undef KV_EXPORT_ISSUE_FORMAT_LIST
} // namespace KV::Data
