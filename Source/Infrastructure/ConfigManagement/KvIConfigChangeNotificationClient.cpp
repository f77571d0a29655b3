/*
 * Ties a receiver's registration with the dispatcher to its lifetime. The base registers before
 * the derived part is built and unregisters after it is destroyed, so no change may be dispatched
 * to it in those moments.
 */
#include "Infrastructure/ConfigManagement/KvIConfigChangeNotificationClient.h"

#include "Infrastructure/ConfigManagement/KvIConfigItemChangeNotificationDispatcher.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Config
{
KvIConfigChangeNotificationClient::KvIConfigChangeNotificationClient()
{
    InterfaceManager().getInterface<KvIConfigItemChangeNotificationDispatcher>()->registerClient(this);
}

KvIConfigChangeNotificationClient::~KvIConfigChangeNotificationClient()
{
    InterfaceManager manager;
    // getInterface() throws when no dispatcher is registered, and an exception leaving a
    // destructor would end the program.
    if (manager.hasInterface<KvIConfigItemChangeNotificationDispatcher>())
        manager.getInterface<KvIConfigItemChangeNotificationDispatcher>()->unregisterClient(this);
}
} // namespace KV::Config
