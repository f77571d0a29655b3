#include "Infrastructure/Messaging/KvMessageHandlerInterface.h"

#include <memory>

#include "Infrastructure/Messaging/KvMessageHandler.h"

namespace
{
// Receives posted messages on the message thread and delivers them. JUCE holds
// only a weak reference to it, so a message still queued when the connector
// is gone is dropped instead of reaching a deleted object.
class KvMessageHandlerJuceConnector : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message& message) override
    {
        KV::Messaging::KvMessageHandler::deliverMessage(dynamic_cast<const KV::Messaging::KvMessageBase&>(message));
    }
};

std::unique_ptr<KvMessageHandlerJuceConnector> s_connector;
} // namespace

KvMessageHandlerInterface::KvMessageHandlerInterface()
{
    s_connector = std::make_unique<KvMessageHandlerJuceConnector>();
}

KvMessageHandlerInterface::~KvMessageHandlerInterface()
{
    s_connector.reset();
}

void KvMessageHandlerInterface::postMessage(juce::Message* message)
{
    s_connector->postMessage(message);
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
