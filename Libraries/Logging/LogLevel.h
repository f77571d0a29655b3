#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace Orlisk::Lib::Logging
{
// The level of a log line. Any other value writes nothing.
#define KV_LOG_LEVEL_LIST(X) X(Debug, 1) X(Trace, 2) X(Info, 3) X(Warning, 4) X(Error, 5) X(Fatal, 6)
KV_ENUM_CLASS(LogLevel, std::int32_t, KV_LOG_LEVEL_LIST)
#undef KV_LOG_LEVEL_LIST
} // namespace Orlisk::Lib::Logging
