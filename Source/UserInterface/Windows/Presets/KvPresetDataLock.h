#pragma once

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Utilities/KvSourceLocationInfo.h"

#include <utility>

namespace KV::UI
{
// The preset dialogs run on the message thread, which only tries the project
// data lock: a busy project is reported as error 207 and the caller's work
// ends with KvError.
inline void tryProjectDataLockOrThrow(KV::ProjectHandling::KvProjectDataLock& lock,
                                      KV::ProjectHandling::AccessType access, KvSourceLocationInfo location)
{
    namespace EH = KV::ErrorHandling;
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   std::move(location), lock.tryLock(access));
}
} // namespace KV::UI
