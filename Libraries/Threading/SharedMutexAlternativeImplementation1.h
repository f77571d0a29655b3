/*
 * Joins the algorithm of ReaderWriterLock1 to the mutex interfaces. Locking calls go straight to
 * the base class, and the queries read its atomic counts without taking the internal mutex, so an
 * answer may be out of date once it is returned.
 */
#pragma once

#include "Threading/ISharedMutex.h"
#include "Threading/ISharedMutexProperties.h"
#include "Threading/ReaderWriterLock1.h"

namespace Orlisk::Lib::Threading
{
// The writer-preferring reader/writer lock with inspectable counts and hooks
// (the lock of all project data).
class SharedMutexAlternativeImplementation1 : public ISharedMutex,
                                              public ISharedMutexProperties,
                                              public Detail::ReaderWriterLock1
{
public:
    void lock() override { lockExclusive(); }
    bool try_lock() override { return tryLockExclusive(); }
    void unlock() override { unlockExclusive(); }
    void lock_shared() override { lockShared(); }
    bool try_lock_shared() override { return tryLockShared(); }
    void unlock_shared() override { unlockShared(); }

    int getReaderCount() const override { return readers(); }
    int getWriterCount() const override { return writers(); }
    bool isLocked() const override { return isLockedShared() || isLockedExclusive(); }
    bool isLockedShared() const override { return getReaderCount() > 0; }
    // Waiting writers count too: with one reader inside and one writer waiting, this and
    // isLockedShared() are both true.
    bool isLockedExclusive() const override { return getWriterCount() > 0; }
};
} // namespace Orlisk::Lib::Threading
