/*
 * Reads run the caller's function inside the access and let go on return, while a write fills a
 * lock object that the caller owns and releases; both answer false instead of waiting.
 */
#include "UserInterface/Common/KvSettingsDialogAccess.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;

bool KvSettingsDialogAccess::read(const ReadFunction& function)
{
    const AccessType held = KvProjectDataLock::getThreadAccessType();
    if (held != AccessType::Unknown)
    {
        function(KvProjectDataLock::getAccessWithoutLocking(held));
        return true;
    }
    KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return false;
    function(lock.getAccess());
    return true;
}

bool KvSettingsDialogAccess::tryWrite(KvProjectDataLock& lock)
{
    // A thread that already has access is refused before any try, so a write never nests in a held
    // lock; the refusal is reported like a busy project.
    const bool locked =
        KvProjectDataLock::getThreadAccessType() == AccessType::Unknown && lock.tryLock(AccessType::Write);
    namespace EH = KV::ErrorHandling;
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetError, KV_SOURCE_LOCATION,
                                                                   locked);
    return locked;
}
} // namespace KV::UI
