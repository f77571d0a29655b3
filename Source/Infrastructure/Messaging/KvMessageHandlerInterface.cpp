#include "Infrastructure/Messaging/KvMessageHandlerInterface.h"

#include <memory>

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Utilities/KvSourceLocationInfo.h"

// Receives posted messages on the message thread and delivers them. JUCE holds
// only a weak reference to it, so a message still queued when the connector
// is gone is dropped instead of reaching a deleted object.
class KvMessageHandlerInterface::Connector : public juce::MessageListener
{
public:
    Connector()
    {
        // Every post takes a weak reference to the connector, and the
        // framework makes its shared part on the first one without a lock:
        // made here, before any thread posts, later posts only read it.
        const juce::WeakReference<juce::MessageListener> made(this);
    }

    void handleMessage(const juce::Message& message) override
    {
        // The message loop has no handler of its own: what the delivery
        // throws (a failed check in a throwing mode) is reported here
        // instead of ending the process.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [&message]
            {
                KV::Messaging::KvMessageHandler::deliverMessage(
                    dynamic_cast<const KV::Messaging::KvMessageBase&>(message));
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
    }
};

KvMessageHandlerInterface::KvMessageHandlerInterface() : m_connector(std::make_unique<Connector>())
{
}

KvMessageHandlerInterface::~KvMessageHandlerInterface() = default;

void KvMessageHandlerInterface::postMessage(juce::Message* message)
{
    m_connector->postMessage(message);
}

bool KvMessageHandlerInterface::isQuitMessagePosted()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->hasStopMessageBeenSent();
}

bool KvMessageHandlerInterface::isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

bool KvMessageHandlerInterface::callOnMessageThread(std::function<void()> function)
{
    return juce::MessageManager::callAsync(std::move(function));
}
