/*
 * Forwards both calls to whichever dispatcher the interface registry holds at that moment. Nothing
 * is kept between calls, so a client's two calls reach the same client list only while the same
 * dispatcher stays registered.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationRegistration.h"

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationDispatcher.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Data
{
void registerProjectDataChangeNotificationClient(KvIProjectDataChangeNotificationClientBase* client)
{
    InterfaceManager().getInterface<KvIProjectDataChangeNotificationDispatcher>()->registerClient(client);
}

void unregisterProjectDataChangeNotificationClient(KvIProjectDataChangeNotificationClientBase* client)
{
    InterfaceManager().getInterface<KvIProjectDataChangeNotificationDispatcher>()->unregisterClient(client);
}
} // namespace KV::Data
