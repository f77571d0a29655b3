#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace Orlisk::Lib::Threading::Detail
{
// Reader/writer lock with writer preference: once a thread asks for the
// exclusive lock, no new reader enters until every waiting and active writer
// is done. No owner, no recursion: a thread must not ask again for a lock it
// holds. The hooks run while the internal mutex is held and must not call the lock.
class ReaderWriterLock1
{
public:
    virtual ~ReaderWriterLock1() = default;

    void lockExclusive();
    bool tryLockExclusive();
    void unlockExclusive();
    void lockShared();
    bool tryLockShared();
    void unlockShared();

    int readers() const noexcept { return m_readers.load(); }
    int writers() const noexcept { return m_writers.load(); }
    bool writerActive() const noexcept { return m_writer_active.load(); }

    void setOnLock(std::function<void()> hook) { m_on_lock = std::move(hook); }
    void setOnLockShared(std::function<void()> hook) { m_on_lock_shared = std::move(hook); }
    void setOnUnlock(std::function<void()> hook) { m_on_unlock = std::move(hook); }
    void setOnUnlockShared(std::function<void()> hook) { m_on_unlock_shared = std::move(hook); }

private:
    std::function<void()> m_on_lock;
    std::function<void()> m_on_lock_shared;
    std::function<void()> m_on_unlock;
    std::function<void()> m_on_unlock_shared;
    std::atomic<int> m_readers{0};
    std::atomic<int> m_writers{0};
    std::atomic<bool> m_writer_active{false};
    std::mutex m_mutex;
    std::condition_variable m_readers_may_enter;
    std::condition_variable m_writer_may_enter;
};
} // namespace Orlisk::Lib::Threading::Detail
