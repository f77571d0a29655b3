#pragma once

#include <vector>

#include "Infrastructure/RunlevelHandler/KvRunlevelClientBase.h"

namespace KV::Lifecycle
{
// Passes each run level to its clients in the order they registered. One
// instance: Singleton<KvRunlevelHandler>. Clients usually are static objects
// that register during static construction; a client's runLevelChanged must
// not register or unregister clients.
class KvRunlevelHandler
{
public:
    virtual ~KvRunlevelHandler() = default;

    // A client already present is a failed check and is kept once.
    void registerClient(KvRunlevelClientBase* client);
    // An unknown client is ignored.
    void unregisterClient(KvRunlevelClientBase* client);
    virtual void notifyClients(Interfaceable::RunLevel level);

private:
    std::vector<KvRunlevelClientBase*> m_clients;
};

void registerRunlevelClient(KvRunlevelClientBase* client);
void unregisterRunlevelClient(KvRunlevelClientBase* client);
} // namespace KV::Lifecycle
