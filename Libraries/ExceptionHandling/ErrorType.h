#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace Orlisk::Lib::ExceptionHandling
{
// The kinds of fault the crash self-tests can provoke.
#define KV_ERROR_TYPE_LIST(X)                                                                        \
    X(AccessViolation, 0) X(DivisionByZero, 1) X(StdTerminate, 2) X(StdAbort, 3)                     \
    X(PureVirtualFunctionCall, 4) X(InvalidParameter, 5) X(NewOperatorFault, 6)
KV_ENUM_CLASS(ErrorType, std::int32_t, KV_ERROR_TYPE_LIST)
#undef KV_ERROR_TYPE_LIST
} // namespace Orlisk::Lib::ExceptionHandling
