#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::ErrorHandling
{
// What a failed condition check does: register the record, or register it
// and throw KvError.
#define KV_CHECK_ACTION_LIST(X) X(SetError, 0) X(SetErrorAndThrow, 1)
KV_ENUM_CLASS(CheckAction, std::int32_t, KV_CHECK_ACTION_LIST)
#undef KV_CHECK_ACTION_LIST
} // namespace KV::ErrorHandling
