/*
 * Forwards the component's create and destroy calls to the static KvErrorHandler functions.
 * create() initialises the handler before it adds the exception handler, and destroy() undoes this
 * with a single deinitialize().
 */
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"

#include <memory>

#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler_AlwaysHandledExceptionHandler.h"

namespace KV::Lifecycle
{
void KvComponent_ErrorHandler::create()
{
    ErrorHandling::KvErrorHandler::initialize();
    ErrorHandling::KvErrorHandler::addExceptionHandler(
        std::make_shared<ErrorHandling::KvErrorHandler_AlwaysHandledExceptionHandler>());
}

void KvComponent_ErrorHandler::destroy()
{
    ErrorHandling::KvErrorHandler::deinitialize();
}
} // namespace KV::Lifecycle
