/*
 * Creates the pool first and the message thread second, because the thread is given a pointer to
 * the pool. Teardown runs the other way round, so the pool outlives the thread that uses it.
 */
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"

#include "Infrastructure/ThreadPool/KvThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolThread.h"

#include <memory>

namespace KV::Lifecycle
{
void KvComponent_ThreadPool::create()
{
    auto pool = std::make_unique<KV::ThreadPool::KvThreadPool>();
    auto thread = std::make_unique<KV::ThreadPool::KvThreadPoolThread>(pool.get());
    thread->startThread();
    m_interface_manager.setInterface<KV::ThreadPool::KvIThreadPool>(pool.get());
    // Ownership is given up only after registration; from then on destroy finds the object through
    // the registry and deletes it.
    pool.release();
    m_interface_manager.setInterface<KV::ThreadPool::KvIThreadPoolMessageThread>(thread.get());
    thread.release();
}

void KvComponent_ThreadPool::destroy()
{
    auto* thread = m_interface_manager.getInterface<KV::ThreadPool::KvIThreadPoolMessageThread>();
    // Unregistered before the stop, so later lookups no longer find a thread that is ending.
    m_interface_manager.removeInterface<KV::ThreadPool::KvIThreadPoolMessageThread>();
    // Stop and wait before deleting: the loop blocks on the thread's own members.
    thread->stopThreadAndWait();
    delete thread;

    auto* pool = m_interface_manager.getInterface<KV::ThreadPool::KvIThreadPool>();
    m_interface_manager.removeInterface<KV::ThreadPool::KvIThreadPool>();
    delete pool;
}
} // namespace KV::Lifecycle
