#pragma once

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotification.h"
#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationClientBase.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Data
{
// The service that hands every reported change of project data to the
// registered clients; found in the interface registry.
class KvIProjectDataChangeNotificationDispatcher : public KvIProjectDataChangeNotification,
                                                   public Interfaceable,
                                                   public InterfaceClass<KvIProjectDataChangeNotificationDispatcher>
{
public:
    ~KvIProjectDataChangeNotificationDispatcher() override = default;

    virtual void registerClient(KvIProjectDataChangeNotificationClientBase* client) = 0;
    virtual void unregisterClient(KvIProjectDataChangeNotificationClientBase* client) = 0;

    void setRunLevel(Interfaceable::RunLevel) override {}
};
} // namespace KV::Data
