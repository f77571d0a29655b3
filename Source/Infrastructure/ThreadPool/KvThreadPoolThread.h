#pragma once

#include "Infrastructure/ThreadPool/KvIThreadPoolMessageThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace KV::ThreadPool
{
class KvThreadPool;

// Serialises the requests made to the thread pool: takes queued pool
// messages oldest first and hands each to the pool.
class KvThreadPoolThread : public KvIThreadPoolMessageThread
{
public:
    using MessagePtr = KV::ThreadPool::MessagePtr;

    explicit KvThreadPoolThread(KvThreadPool* pool);
    ~KvThreadPoolThread() override;

    void requestStop() override;
    void threadFunction() override;
    KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit getEntityId() const override;
    const char* getThreadName() const override { return "KvThreadPoolThread"; }
    void queueMessage(MessagePtr message) override;

    void dispatchMessage(MessagePtr message);

    // True on the thread that runs the loop.
    bool isCurrentThread() const { return m_thread_id.load() == std::this_thread::get_id(); }

private:
    std::mutex m_mutex;
    std::deque<MessagePtr> m_messages;
    std::condition_variable m_condition;
    bool m_stop_waiting = false;
    KvThreadPool* m_pool;
    std::atomic<std::thread::id> m_thread_id{};
};
} // namespace KV::ThreadPool
