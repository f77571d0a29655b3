/*
 * Keeps only the bookkeeping of a shared mutex. Each lock or try raises an atomic count, the
 * matching unlock lowers it, and the state queries are derived from those two counts.
 */
#pragma once

#include <atomic>

#include "Threading/ISharedMutex.h"
#include "Threading/ISharedMutexProperties.h"

namespace Orlisk::Lib::Threading
{
// Counts lock requests but never blocks: no mutual exclusion at all.
class DummyMutex : public ISharedMutex, public ISharedMutexProperties
{
public:
    void lock() override { ++m_writers; }
    bool try_lock() override
    {
        // Counted like lock(), so a try needs its unlock() too; it succeeds even while other
        // writers or readers are counted.
        ++m_writers;
        return true;
    }
    void unlock() override { --m_writers; }
    void lock_shared() override { ++m_readers; }
    bool try_lock_shared() override
    {
        ++m_readers;
        return true;
    }
    void unlock_shared() override { --m_readers; }

    int getReaderCount() const override { return m_readers.load(); }
    int getWriterCount() const override { return m_writers.load(); }
    bool isLocked() const override { return isLockedShared() || isLockedExclusive(); }
    bool isLockedShared() const override { return getReaderCount() > 0; }
    bool isLockedExclusive() const override { return getWriterCount() > 0; }

private:
    std::atomic<int> m_readers{0};
    std::atomic<int> m_writers{0};
};
} // namespace Orlisk::Lib::Threading
