#pragma once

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
};
