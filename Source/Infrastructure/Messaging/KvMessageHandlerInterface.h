#pragma once

#include <memory>

#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"

// The message handler's connection to the JUCE message loop.
class KvMessageHandlerInterface : public KvMessageHandlerInterfaceBase
{
public:
    KvMessageHandlerInterface();
    ~KvMessageHandlerInterface() override;

    void postMessage(juce::Message* message) override;
    bool isQuitMessagePosted() override;
    bool isMessageThread() override;
    bool callOnMessageThread(std::function<void()> function) override;

private:
    // Each interface has its own: a second one cannot replace the first's.
    class Connector;
    std::unique_ptr<Connector> m_connector;
};
