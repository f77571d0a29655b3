/*
 * Ends the test program when a wait of the message loop outlives its time-out by the grace. A
 * single monitor thread sleeps until the armed limit, while each watchdog object swaps in its own
 * bound and keeps the one it replaced. Nested waits thus form a stack held in the objects, which
 * must end in the reverse order of their creation. The bound and the stop flag are shared under
 * one mutex.
 */
#include "Support/KvDispatchWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace KV::Test
{
namespace
{
using Clock = std::chrono::steady_clock;

std::atomic<std::chrono::milliseconds::rep> grace_ms{KvDispatchWatchdog::default_grace.count()};

std::chrono::milliseconds grace()
{
    return std::chrono::milliseconds(grace_ms.load());
}

// One thread for the whole program, started by the first wait; it sleeps
// while no bound is armed.
class KvDispatchMonitor
{
public:
    static KvDispatchMonitor& instance()
    {
        static KvDispatchMonitor monitor;
        return monitor;
    }

    struct Bound
    {
        // The largest time point stands for "nothing armed".
        Clock::time_point limit = Clock::time_point::max();
        std::chrono::milliseconds timeout{0};
    };

    // Returns the bound armed before, which the caller puts back.
    Bound arm(Bound bound)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Bound previous = m_bound;
        m_bound = bound;
        m_changed.notify_one();
        return previous;
    }

    ~KvDispatchMonitor()
    {
        {
            // Set under the mutex, so the monitor cannot miss it between testing the flag and
            // going to sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_changed.notify_one();
        }
        m_thread.join();
    }

private:
    // The thread may run before this constructor ends, so m_thread must stay the last member: the
    // mutex, condition, bound and flag it uses are built before it.
    KvDispatchMonitor() : m_thread([this] { watch(); }) {}

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop)
        {
            if (m_bound.limit == Clock::time_point::max())
            {
                m_changed.wait(lock);
                continue;
            }
            const auto limit = m_bound.limit;
            // A time-out alone proves nothing: the bound may have been swapped while this thread
            // was getting the mutex back. Only an unchanged limit stops the program; otherwise the
            // loop starts again with the new bound.
            if (m_changed.wait_until(lock, limit) == std::cv_status::timeout && m_bound.limit == limit && !m_stop)
                stopTheProgram(m_bound.timeout);
        }
    }

    [[noreturn]] static void stopTheProgram(std::chrono::milliseconds timeout)
    {
        std::string test = "a test";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info(); info != nullptr)
            test = std::string(info->test_suite_name()) + "." + info->name();
        std::fprintf(stderr,
                     "%s: a wait of the message loop (time-out %lld ms) had not returned %lld ms after its "
                     "time-out: the message thread never ran out of messages to handle, or a handler blocks. "
                     "The test program stops here.\n",
                     test.c_str(), static_cast<long long>(timeout.count()), static_cast<long long>(grace().count()));
        std::fflush(stderr);
        // A normal exit would destroy the static monitor from its own thread, which holds the
        // mutex that destructor locks and is the thread it joins.
        std::_Exit(1);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bound m_bound;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace

KvDispatchWatchdog::KvDispatchWatchdog(std::chrono::milliseconds timeout)
{
    // With a time-out of 5000 ms and the default grace of 60000 ms, the limit lies 65000 ms ahead.
    const auto outer = KvDispatchMonitor::instance().arm({Clock::now() + timeout + grace(), timeout});
    m_outer_limit = outer.limit;
    m_outer_timeout = outer.timeout;
}

void KvDispatchWatchdog::setGrace(std::chrono::milliseconds length)
{
    grace_ms.store(length.count());
}

KvDispatchWatchdog::~KvDispatchWatchdog()
{
    // An enclosing wait could not look at its time-out while this one ran:
    // it gets the grace from now.
    auto limit = m_outer_limit;
    // The unarmed value goes back untouched, which lets the monitor sleep without a limit again.
    if (limit != Clock::time_point::max())
        limit = std::max(limit, Clock::now() + grace());
    KvDispatchMonitor::instance().arm({limit, m_outer_timeout});
}
} // namespace KV::Test
