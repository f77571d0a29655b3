#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Orlisk::Lib::Threading
{
// Wakes the threads that wait for something another thread changes. Every
// notification advances a count; a waiter reads the count before it tests
// its condition, so a change made between the test and the wait still ends
// the wait at once.
class WakeUpSignal
{
public:
    std::uint64_t count() const;
    // Called right after the change the waiters look for.
    void notifyAll();
    // Returns when a notification came after `seen` was read, or after `step`.
    void waitFor(std::uint64_t seen, std::chrono::milliseconds step) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_condition;
    std::uint64_t m_count = 0;
};
} // namespace Orlisk::Lib::Threading
