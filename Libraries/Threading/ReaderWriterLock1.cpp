/*
 * Implements the lock with one internal mutex, held only while the state changes, and two
 * condition variables. m_writers counts waiting and active writers and holds readers back;
 * m_writer_active marks the one inside. A leaving writer or the last leaving reader passes the
 * turn on.
 */
#include "Threading/ReaderWriterLock1.h"

namespace Orlisk::Lib::Threading::Detail
{
void ReaderWriterLock1::lockExclusive()
{
    std::unique_lock lock(m_mutex);
    // Counted before the wait, so that readers arriving from now on are held back and cannot
    // starve this writer.
    ++m_writers;
    m_writer_may_enter.wait(lock, [this] { return m_readers.load() == 0 && !m_writer_active.load(); });
    m_writer_active = true;
    if (m_on_lock)
        m_on_lock();
}

bool ReaderWriterLock1::tryLockExclusive()
{
    // A busy internal mutex also fails the try, so false does not prove that the lock is held.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (m_writers.load() != 0 || m_readers.load() != 0 || m_writer_active.load())
        return false;
    ++m_writers;
    m_writer_active = true;
    if (m_on_lock)
        m_on_lock();
    return true;
}

void ReaderWriterLock1::unlockExclusive()
{
    std::unique_lock lock(m_mutex);
    m_writer_active = false;
    if (m_on_unlock)
        m_on_unlock();
    // Going from 2 writers to 1 wakes the next writer and keeps readers out; at 0 all readers
    // wake, since they can share.
    if (--m_writers == 0)
        m_readers_may_enter.notify_all();
    else
        m_writer_may_enter.notify_one();
}

void ReaderWriterLock1::lockShared()
{
    std::unique_lock lock(m_mutex);
    m_readers_may_enter.wait(lock, [this] { return m_writers.load() == 0; });
    ++m_readers;
    if (m_on_lock_shared)
        m_on_lock_shared();
}

bool ReaderWriterLock1::tryLockShared()
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (m_writers.load() != 0)
        return false;
    ++m_readers;
    if (m_on_lock_shared)
        m_on_lock_shared();
    return true;
}

void ReaderWriterLock1::unlockShared()
{
    std::unique_lock lock(m_mutex);
    --m_readers;
    if (m_on_unlock_shared)
        m_on_unlock_shared();
    if (m_readers.load() == 0 && m_writers.load() > 0)
        m_writer_may_enter.notify_one();
}
} // namespace Orlisk::Lib::Threading::Detail
