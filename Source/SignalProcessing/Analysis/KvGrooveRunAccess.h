#pragma once

#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"

namespace KV::SignalProcessing
{
// The groove run holds the write lock for the whole run; its jobs reach the
// data without locking.
inline KV::ProjectHandling::KvProjectDataAccess grooveRunAccess()
{
    return KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Write);
}
} // namespace KV::SignalProcessing
