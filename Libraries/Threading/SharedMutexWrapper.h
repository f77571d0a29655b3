#pragma once

#include "Threading/ISharedMutex.h"

namespace Orlisk::Lib::Threading
{
// Forwards to the wrapped shared mutex, so its own policy applies.
template <class SharedMutex>
class SharedMutexWrapper : public ISharedMutex
{
public:
    void lock() override { m_mutex.lock(); }
    bool try_lock() override { return m_mutex.try_lock(); }
    void unlock() override { m_mutex.unlock(); }
    void lock_shared() override { m_mutex.lock_shared(); }
    bool try_lock_shared() override { return m_mutex.try_lock_shared(); }
    void unlock_shared() override { m_mutex.unlock_shared(); }

private:
    SharedMutex m_mutex;
};
} // namespace Orlisk::Lib::Threading
