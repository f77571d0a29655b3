#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

// The library's own log modules; the library logs with General.
#define KV_ORLISK_LOG_MODULE_LIST(X) X(General, 0) X(Function, 1)
KV_ENUM_CLASS(OrliskLogModule, std::int32_t, KV_ORLISK_LOG_MODULE_LIST)
#undef KV_ORLISK_LOG_MODULE_LIST
