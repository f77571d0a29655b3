/*
 * Guards a client's registration with one flag, so that repeated calls to register or unregister
 * do nothing.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClientRegistration.h"

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationRegistration.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Logging/KvLog.h"

namespace KV::Data
{
void KvProjectDataChangeNotificationClientRegistration::registerClient()
{
    if (m_registered)
        return;
    registerProjectDataChangeNotificationClient(m_client);
    // Set after the call, so that if registering throws, the client still counts as unregistered
    // and can try again.
    m_registered = true;
}

void KvProjectDataChangeNotificationClientRegistration::unregisterClient() noexcept
{
    if (!m_registered)
        return;
    // Cleared before the call, so a failed attempt is not repeated by endOfClient().
    m_registered = false;
    // Runs from destructors: a missing dispatcher is reported, not thrown.
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [this]() { unregisterProjectDataChangeNotificationClient(m_client); },
        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
}

void KvProjectDataChangeNotificationClientRegistration::endOfClient() noexcept
{
    if (!m_registered)
        return;
    // Runs inside the destructor of the client base, when T is already gone, so getClientName()
    // resolves to the base's version and not to an override in T.
    KV_LOG(Warning, ProjDataTw, "Change notification client destroyed while registered : " << m_client->getClientName());
    unregisterClient();
}
} // namespace KV::Data
