#pragma once

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListenerBase.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Messaging
{
template <class T>
unsigned int KvMessageListenerBase::unregisterMessageCallback(T* object)
{
    const unsigned int count = KvMessageHandler::unregisterReceiver(object);
    KV_ASSERT(count > 0 && "KvMessageHandler::unregisterReceiver(object) > 0");
    return count;
}

// Base of a class T that receives application messages. T registers its
// member functions with KvMessageHandler::registerMessageCallback and must
// call stopListening() as the first statement of its destructor: from then on
// no message reaches it, while its members still exist. The base destructor
// unregisters a receiver that did not.
template <class T>
class KvMessageListener : public KvMessageListenerBase
{
public:
    virtual ~KvMessageListener() noexcept
    {
        if (!m_stopped_listening)
            unregisterThis();
    }

protected:
    KvMessageListener() = default;

    // Unregisters every callback of this receiver; after it returns no
    // callback of the receiver runs on another thread and none starts.
    void stopListening() noexcept
    {
        if (m_stopped_listening)
            return;
        m_stopped_listening = true;
        unregisterThis();
    }

private:
    void unregisterThis() noexcept
    {
        // A throwing check mode must not leave a destructor or a noexcept
        // function: the failed check is reported, its exception stays here.
        try
        {
            const unsigned int count = KvMessageHandler::unregisterListener<T>(this);
            KV_ASSERT(count > 0 && "KvMessageHandler::unregisterReceiver(object) > 0");
        }
        catch (...)
        {
        }
    }

    bool m_stopped_listening = false;
};
} // namespace KV::Messaging
