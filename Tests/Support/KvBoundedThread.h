#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace KV::Test
{
// Runs work on its own thread for a test that must not hang. waitFor tells
// whether the work ended in time; the destructor joins the thread, and when
// the work still has not ended after the hard bound the process is stopped
// with a message (a hung test fails, it never waits for ever, and the work
// never runs on with the test's locals gone).
class KvBoundedThread
{
public:
    static constexpr std::chrono::seconds hard_bound{120};

    explicit KvBoundedThread(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
              work();
              {
                  std::lock_guard lock(m_mutex);
                  m_done = true;
              }
              m_condition.notify_all();
          })
    {
    }

    ~KvBoundedThread()
    {
        if (!waitFor(hard_bound))
        {
            std::fputs("KvBoundedThread: the work is hung; stopping the test process.\n", stderr);
            std::abort();
        }
        m_thread.join();
    }

    KvBoundedThread(const KvBoundedThread&) = delete;
    KvBoundedThread& operator=(const KvBoundedThread&) = delete;

    bool waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
    std::thread m_thread;
};
} // namespace KV::Test
