#pragma once

#include <memory>

namespace KV::ErrorHandling
{
class KvErrorData_Base;

// One link of the error handler's chain for records made from exceptions.
class KvErrorHandler_ExceptionHandlerBase
{
public:
    enum ExceptionHandlerResult : int
    {
        // The record is taken care of; no further handler is asked.
        Handled = 1,
        // Ask the next handler.
        Continue = 2,
        // Stop asking; the record goes to the unhandled path.
        NotHandled = 3
    };

    virtual ~KvErrorHandler_ExceptionHandlerBase() = default;
    virtual int handleException(std::shared_ptr<KvErrorData_Base> error_data) = 0;
};
} // namespace KV::ErrorHandling
