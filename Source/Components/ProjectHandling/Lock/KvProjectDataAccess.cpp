/*
 * Fetches project records from the registered project handler on behalf of code working under the
 * project-data lock. Each record getter first calls the virtual checkAccess(), which does nothing
 * in the unlocked base and runs doTypeCheck() in KvProjectDataAccess; the current-side methods
 * call doTypeCheck() directly. No handler or record is kept between calls, so a request reaches
 * whichever handler is registered at that moment.
 */
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"

#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Exceptions/OrliskException.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
namespace
{
// The dereference relies on getProjectHandler() throwing instead of returning null.
KvIProjectHandler& handler()
{
    return *KvProjectDataUnlockedAccess::getProjectHandler();
}
} // namespace

KvIProjectHandler* KvProjectDataUnlockedAccess::getProjectHandler()
{
    // Looked up on every call, not kept: a kept pointer would outlive a
    // handler that is replaced (tests, shut-down). The lookup is a shared
    // lock and a map search.
    auto* project_handler_interface = InterfaceManager().getInterface<KvIProjectHandler>();
    KV_ASSERT(project_handler_interface != nullptr);
    // The assertion is a report and need not stop execution, so this throw is what keeps a null
    // pointer from the callers.
    if (project_handler_interface == nullptr)
        throw Orlisk::Lib::Exception::OrliskException("No project handler registered",
                                                      SourceLocationInfo(__FILE__, __LINE__, __PRETTY_FUNCTION__));
    return project_handler_interface;
}

std::int64_t KvProjectDataUnlockedAccess::getUsedMemorySize() const
{
    checkAccess();
    return handler().getUsedMemorySize();
}

KV::Data::KvProjectData& KvProjectDataUnlockedAccess::getProjectData() const
{
    checkAccess();
    return handler().getProjectData();
}

const KV::Data::KvProjectData& KvProjectDataUnlockedAccess::getProjectDataConst() const
{
    checkAccess();
    return handler().getProjectDataConst();
}

KV::Data::KvProjectSettings& KvProjectDataUnlockedAccess::getProjectSettings() const
{
    checkAccess();
    return handler().getProjectSettings();
}

const KV::Data::KvProjectSettings& KvProjectDataUnlockedAccess::getProjectSettingsConst() const
{
    checkAccess();
    return handler().getProjectSettingsConst();
}

KV::Data::KvApplicationSettings& KvProjectDataUnlockedAccess::getApplicationSettings() const
{
    checkAccess();
    return handler().getApplicationSettings();
}

const KV::Data::KvApplicationSettings& KvProjectDataUnlockedAccess::getApplicationSettingsConst() const
{
    checkAccess();
    return handler().getApplicationSettingsConst();
}

bool KvProjectDataAccess::isLockTypeCorrect() const
{
    // Read once, so that both comparisons judge the same moment. With a write lock held, a Read
    // access fails the first comparison and passes the second; with a read lock held, a Write
    // access fails both.
    const AccessType current = KvProjectDataLock::getCurrentAccessType();
    return current == m_access_type || (m_access_type == AccessType::Read && current == AccessType::Write);
}

void KvProjectDataAccess::doTypeCheck() const
{
    // The check is off for accesses made from a handle that takes no real lock, where the shared
    // lock's kind says nothing about the caller.
    if (!m_type_check)
        return;
    KV_PRECONDITION(isLockTypeCorrect());
}

KV::Data::KvSide& KvProjectDataAccess::getCurrentSide() const
{
    doTypeCheck();
    return handler().getCurrentSide();
}

const KV::Data::KvSide& KvProjectDataAccess::getCurrentSideConst() const
{
    doTypeCheck();
    return handler().getCurrentSideConst();
}

int KvProjectDataAccess::getCurrentSideIndex() const
{
    doTypeCheck();
    return handler().getCurrentSideIndex();
}

int KvProjectDataAccess::setCurrentSideIndex(int index) const
{
    doTypeCheck();
    return handler().setCurrentSideIndex(index);
}
} // namespace KV::ProjectHandling
