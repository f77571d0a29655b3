#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"

#include <mutex>
#include <utility>

namespace KV::Data
{
namespace
{
std::mutex& readerMutex()
{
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
    Reader reader;
    {
        std::lock_guard lock(readerMutex());
        reader = installedReader();
    }
    // Called after the lock is released: the reader may take other locks.
    return reader ? reader() : KvDisplayUnits::Metric;
}
} // namespace KV::Data
