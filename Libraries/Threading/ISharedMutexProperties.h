#pragma once

namespace Orlisk::Lib::Threading
{
// The lock counts of a shared mutex, for inspection.
class ISharedMutexProperties
{
public:
    virtual ~ISharedMutexProperties() = default;
    virtual int getReaderCount() const = 0;
    // Waiting writers included.
    virtual int getWriterCount() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isLockedShared() const = 0;
    // Already true while a writer waits.
    virtual bool isLockedExclusive() const = 0;
};
} // namespace Orlisk::Lib::Threading
