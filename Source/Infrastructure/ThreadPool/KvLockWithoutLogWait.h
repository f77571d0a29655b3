#pragma once

#include "Logging/KvLog.h"

#include <mutex>

namespace KV::ThreadPool
{
// The pool's and the groups' lock guard. While it is held the thread does not
// wait for the logger's block slot: the slot's owner may be a job that waits
// for this very lock.
template <class Mutex>
class KvLockWithoutLogWait
{
public:
    explicit KvLockWithoutLogWait(Mutex& mutex) : m_lock(mutex) {}

    KvLockWithoutLogWait(const KvLockWithoutLogWait&) = delete;
    KvLockWithoutLogWait& operator=(const KvLockWithoutLogWait&) = delete;

private:
    KvLogger::NoSlotWaitScope m_no_slot_wait;
    std::lock_guard<Mutex> m_lock;
};
} // namespace KV::ThreadPool
