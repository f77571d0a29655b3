/*
 * Declares the interface where receivers of item changes sign on and off. It shares
 * configItemChanged() with its clients through the common base, so a change is reported to the
 * dispatcher with the same call that a client receives.
 */
#pragma once

#include "Infrastructure/ConfigManagement/KvIConfigChangeNotification.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Config
{
class KvIConfigChangeNotificationClient;

// Tells the registered clients that a configuration item has changed.
class KvIConfigItemChangeNotificationDispatcher : public KvIConfigChangeNotification,
                                                  public Interfaceable,
                                                  public InterfaceClass<KvIConfigItemChangeNotificationDispatcher>
{
public:
    ~KvIConfigItemChangeNotificationDispatcher() override = default;
    // Takes a raw pointer, so the client must be unregistered before it is gone; the client base
    // class does both calls in its constructor and destructor.
    virtual void registerClient(KvIConfigChangeNotificationClient* client) = 0;
    virtual void unregisterClient(KvIConfigChangeNotificationClient* client) = 0;
};
} // namespace KV::Config
