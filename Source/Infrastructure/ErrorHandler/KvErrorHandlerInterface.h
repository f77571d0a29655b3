#pragma once

#include <utility>

#include "Infrastructure/ErrorHandler/KvErrorHandler.h"

namespace KV::ErrorHandling
{
// The thin front through which the assertion control and the message handler
// raise errors.
class KvErrorHandlerInterface
{
public:
    template <KvErrorCode_t error_code, class... Ts>
    static void setErrorAndThrow(KvSourceLocationInfo location, Ts&&... values)
    {
        KvErrorHandler::setErrorAndThrow<error_code>(std::move(location), std::forward<Ts>(values)...);
    }
};
} // namespace KV::ErrorHandling
