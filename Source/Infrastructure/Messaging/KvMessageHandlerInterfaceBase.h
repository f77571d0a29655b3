#pragma once

#include <JuceHeader.h>

#include <functional>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

// The message handler's only road to the message loop, so that delivery does
// not depend on JUCE directly. Registered under its own type name.
class KvMessageHandlerInterfaceBase : public Interfaceable, public InterfaceClass<KvMessageHandlerInterfaceBase>
{
public:
    ~KvMessageHandlerInterfaceBase() override = default;

    void setRunLevel(Interfaceable::RunLevel) override {}

    // Hands the message to the message loop, which owns it from then on.
    virtual void postMessage(juce::Message* message) = 0;
    // True once the message loop has been asked to stop.
    virtual bool isQuitMessagePosted() = 0;
    virtual bool isMessageThread() = 0;
    // Queues the function for the message thread; false when it was not queued.
    virtual bool callOnMessageThread(std::function<void()> function) = 0;
};
