#pragma once

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationClientBase.h"

namespace KV::Data
{
// Whether a client is registered with the dispatcher, and its registration
// and unregistration. Used by KvProjectDataChangeNotificationClient.
class KvProjectDataChangeNotificationClientRegistration
{
public:
    explicit KvProjectDataChangeNotificationClientRegistration(KvIProjectDataChangeNotificationClientBase* client)
        : m_client(client)
    {
    }

    KvProjectDataChangeNotificationClientRegistration(const KvProjectDataChangeNotificationClientRegistration&) = delete;
    KvProjectDataChangeNotificationClientRegistration& operator=(
        const KvProjectDataChangeNotificationClientRegistration&) = delete;

    // Registers once; a second call does nothing.
    void registerClient();
    void unregisterClient() noexcept;
    // The client base is being destroyed: a client still registered here was
    // not unregistered by its own destructor; it is logged and unregistered.
    void endOfClient() noexcept;

    bool isRegistered() const noexcept { return m_registered; }

private:
    KvIProjectDataChangeNotificationClientBase* m_client;
    bool m_registered = false;
};
} // namespace KV::Data
