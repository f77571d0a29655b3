#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"

namespace KV::Test
{
inline constexpr std::chrono::seconds lock_test_timeout{10};

// A thread that must end within the time-out. One that does not (a deadlock)
// cannot be joined: the test program then fails at once instead of hanging.
class KvBoundedThread
{
public:
    explicit KvBoundedThread(std::function<void()> body)
    {
        auto done = std::make_shared<std::promise<void>>();
        m_done = done->get_future();
        m_thread = std::thread([body = std::move(body), done]() {
            body();
            done->set_value();
        });
    }

    ~KvBoundedThread() { join(); }

    KvBoundedThread(const KvBoundedThread&) = delete;
    KvBoundedThread& operator=(const KvBoundedThread&) = delete;

    void join()
    {
        if (!m_thread.joinable())
            return;
        if (m_done.wait_for(lock_test_timeout) != std::future_status::ready)
        {
            std::fprintf(stderr, "A test thread did not end within the time-out (deadlock).\n");
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        m_thread.join();
    }

private:
    std::future<void> m_done;
    std::thread m_thread;
};
} // namespace KV::Test
