#pragma once

#include "Infrastructure/ErrorHandler/KvErrorHandler_ExceptionHandlerBase.h"

namespace KV::ErrorHandling
{
// Takes every record: while it is registered, no exception ends the process.
class KvErrorHandler_AlwaysHandledExceptionHandler : public KvErrorHandler_ExceptionHandlerBase
{
public:
    ~KvErrorHandler_AlwaysHandledExceptionHandler() override = default;
    int handleException(std::shared_ptr<KvErrorData_Base>) override { return Handled; }
};
} // namespace KV::ErrorHandling
