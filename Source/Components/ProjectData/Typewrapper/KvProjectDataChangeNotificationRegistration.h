#pragma once

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationClientBase.h"

namespace KV::Data
{
// Look the dispatcher up in the interface registry (on every call) and
// register or unregister the client with it. Throw the registry's exception
// when no dispatcher is registered.
void registerProjectDataChangeNotificationClient(KvIProjectDataChangeNotificationClientBase* client);
void unregisterProjectDataChangeNotificationClient(KvIProjectDataChangeNotificationClientBase* client);
} // namespace KV::Data
