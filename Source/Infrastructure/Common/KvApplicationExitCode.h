#pragma once

#include <cstdint>

#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Lifecycle
{
// The code the process ends with.
#define KV_APPLICATION_EXIT_CODE_LIST(X)                                                             \
    X(Success, 0) X(UserStopped, 16) X(SingleInstance_ApplicationAlreadyRunning, 17)                 \
    X(AssertionFailed, 32) X(KvException, 33) X(StdException, 34) X(KvError, 35)                     \
    X(GeneralException, 36) X(InternalError, 37) X(AutomatedTestFailed, 38) X(WinSEH, 48)            \
    X(UnknownError, 49) X(TerminateProcess, 50) X(ErrorAtShutdown, 51)
KV_ENUM_CLASS(ApplicationExitCode, std::int32_t, KV_APPLICATION_EXIT_CODE_LIST)
#undef KV_APPLICATION_EXIT_CODE_LIST

// The exit code for an error code: the exception kinds by table, the whole
// Internal group as InternalError, everything else as KvError.
ApplicationExitCode getApplicationExitCode(KV::ErrorHandling::KvErrorCode_t error_code);
} // namespace KV::Lifecycle
