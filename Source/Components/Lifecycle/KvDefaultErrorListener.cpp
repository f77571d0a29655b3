#include "Components/Lifecycle/KvDefaultErrorListener.h"

#include "Infrastructure/ErrorHandler/KvErrorHandler.h"

namespace KV::Main
{
KvDefaultErrorListener::KvDefaultErrorListener()
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvDefaultErrorListener::handleMessageErrorOccurred);
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvDefaultErrorListener::handleMessageClearingError);
}

KvDefaultErrorListener::~KvDefaultErrorListener()
{
    stopListening();
}

void KvDefaultErrorListener::handleMessageErrorOccurred(MessageErrorOccurred&)
{
}

void KvDefaultErrorListener::handleMessageClearingError(MessageClearingError& message)
{
    // The error handler posts after releasing its lock, so handing the record
    // back cannot re-enter that lock, even when delivery is synchronous.
    KV::ErrorHandling::KvErrorHandler::clearError(message.getPayload().getErrorData());
}
} // namespace KV::Main
