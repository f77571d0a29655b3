/*
 * Free functions that look up the registered messaging service, put a message to its filter and
 * wake its filter thread.
 */
#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/Messaging/KvMessageFilterThread.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Messaging::Detail
{
KvIMessaging* findMessagingService()
{
    return InterfaceManager().getInterface<KvIMessaging>();
}

bool filterMessage(KvIMessaging& messaging, const KvMessageBase& message)
{
    const auto manager = messaging.getMessageFilterManager();
    // Without a manager the answer is false, the same as when no item takes the message.
    return manager && manager->filter(message);
}

// Does nothing when the service has no filter thread.
void triggerMessageFilter(KvIMessaging& messaging)
{
    // Reason 8: a message was delivered.
    if (const auto thread = messaging.getMessageFilterThread())
        thread->trigger(8);
}
} // namespace KV::Messaging::Detail
