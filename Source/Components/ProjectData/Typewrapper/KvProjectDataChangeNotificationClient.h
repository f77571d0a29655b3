#pragma once

#include <string>
#include <typeinfo>

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationClientBase.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClientRegistration.h"

namespace KV::Data
{
// Base of every change-notification client T. A client receives every
// notification that change propagation lets through and selects for itself.
//
// A client is reachable from any thread that changes project data, so it is
// registered only once it is fully built and unregistered before any of it is
// torn down: T calls registerForNotifications() as the last step of each of
// its constructors and unregisterFromNotifications() as the first step of its
// destructor. Unregistering waits until calls into the client running on
// other threads have returned.
template <class T>
class KvProjectDataChangeNotificationClient : public KvIProjectDataChangeNotificationClientBase
{
public:
    ~KvProjectDataChangeNotificationClient() override { m_registration.endOfClient(); }

    std::string getClientName() const override { return typeid(T).name(); }

    bool isRegisteredForNotifications() const noexcept { return m_registration.isRegistered(); }

protected:
    KvProjectDataChangeNotificationClient() : m_registration(this) {}
    // A copy starts unregistered; its constructor registers it.
    KvProjectDataChangeNotificationClient(const KvProjectDataChangeNotificationClient&) : m_registration(this) {}
    KvProjectDataChangeNotificationClient& operator=(const KvProjectDataChangeNotificationClient&) { return *this; }

    // Throws when no dispatcher is registered.
    void registerForNotifications() { m_registration.registerClient(); }
    // Never throws; a failure is handled by the error handler.
    void unregisterFromNotifications() noexcept { m_registration.unregisterClient(); }

private:
    KvProjectDataChangeNotificationClientRegistration m_registration;
};
} // namespace KV::Data
