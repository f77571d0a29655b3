#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace KV::ThreadPool
{
// Hands a job group's progress calls (start, updates, stop) to the consumers
// in the order they were queued, one at a time and with no lock held. A
// thread that queues a call while another thread delivers does not wait: the
// delivering thread takes the new call too before it leaves.
class KvProgressDelivery
{
public:
    // Queue under the lock that fixed the order; deliver after releasing it.
    void queue(std::function<void()> call);
    void deliver();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
    bool m_delivering = false;
};
} // namespace KV::ThreadPool
