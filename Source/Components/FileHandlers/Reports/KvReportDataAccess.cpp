/*
 * Runs a section builder under read access, using what the thread already holds or else a lock
 * tried for here.
 */
#include "Components/FileHandlers/Reports/KvReportDataAccess.h"

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"

namespace KV::FileHandling
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

juce::String KvReportDataAccess::build(const SectionBuilder& builder)
{
    // A second lock on a thread that holds one would be refused.
    if (KV::ProjectHandling::accessFits(KvProjectDataLock::getThreadAccessType(), AccessType::Read))
        return builder(KvProjectDataLock::getAccessWithoutLocking(AccessType::Read));

    // The constructor takes no lock, so tryLock() can report a refusal. The lock then lives until
    // the builder has returned its text.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return {};
    return builder(lock.getAccess());
}
} // namespace KV::FileHandling
