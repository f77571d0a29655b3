/*
 * Adapts a mutex type that has lock, try_lock and unlock, such as std::mutex, to the IMutex
 * interface.
 */
#pragma once

#include "Threading/IMutex.h"

namespace Orlisk::Lib::Threading
{
template <class Mutex>
class MutexWrapper : public IMutex
{
public:
    void lock() override { m_mutex.lock(); }
    bool try_lock() override { return m_mutex.try_lock(); }
    void unlock() override { m_mutex.unlock(); }

private:
    Mutex m_mutex;
};
} // namespace Orlisk::Lib::Threading
