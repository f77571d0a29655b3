#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

#include <memory>

namespace KV::Messaging
{
class KvMessageFilterManager;
class KvMessageCache;
class KvMessageFilterThread;

// The messaging service: the message filter, its cache and the thread that
// lets cached messages go.
class KvIMessaging : public Interfaceable, public InterfaceClass<KvIMessaging>
{
public:
    ~KvIMessaging() override = default;
    void setRunLevel(Interfaceable::RunLevel) override {}
    virtual std::shared_ptr<KvMessageFilterManager> getMessageFilterManager() = 0;
    virtual std::shared_ptr<KvMessageCache> getMessageCache() = 0;
    virtual std::shared_ptr<KvMessageFilterThread> getMessageFilterThread() = 0;
};

// Wakes the filter thread of the registered service; nothing when none is registered.
void triggerMessageFilter(int reason);
} // namespace KV::Messaging
