/*
 * Answers which display units apply, trying an installed reader, then the project handler's
 * settings, then metric. The reader is shared by all threads and guarded by one mutex, held only
 * while it is copied or exchanged.
 */
#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"

#include <mutex>
#include <utility>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Data
{
namespace
{
std::mutex& readerMutex()
{
    // A function-local static is created on first use, so the order of static initialization
    // across files does not matter.
    static std::mutex mutex;
    return mutex;
}

KvDisplayUnitsSource::Reader& installedReader()
{
    static KvDisplayUnitsSource::Reader reader;
    return reader;
}
} // namespace

KvDisplayUnitsSource::Reader KvDisplayUnitsSource::setReader(Reader reader)
{
    std::lock_guard lock(readerMutex());
    return std::exchange(installedReader(), std::move(reader));
}

KvDisplayUnits KvDisplayUnitsSource::getDisplayUnits()
{
    // The copy keeps the callable alive even if another thread replaces the reader during the
    // call.
    Reader reader;
    {
        std::lock_guard lock(readerMutex());
        reader = installedReader();
    }
    // Called after the lock is released: the reader may take other locks.
    if (reader)
        return reader();
    // The callers run under the project-data lock their caller holds.
    if (InterfaceManager().hasInterface<KV::ProjectHandling::KvIProjectHandler>())
        return KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Read)
            .getApplicationSettingsConst()
            .m_general_settings.m_display_units.get();
    return KvDisplayUnits::Metric;
}
} // namespace KV::Data
