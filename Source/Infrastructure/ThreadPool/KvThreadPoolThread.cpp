/*
 * Feeds the thread pool from a queue that other threads fill. queueMessage appends under the mutex
 * and wakes the loop in threadFunction, which takes out one message per pass; dispatchMessage then
 * finds its concrete type and calls the matching handler of the pool. After requestStop the pass
 * in progress completes, and messages left in the queue are not dispatched.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolThread.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ThreadPool/KvThreadPool.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ThreadPool
{
KvThreadPoolThread::KvThreadPoolThread(KvThreadPool* pool) : m_pool(pool)
{
}

KvThreadPoolThread::~KvThreadPoolThread()
{
    // The loop waits on members of this class: it must have left before they go.
    stopThreadAndWait();
}

KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit KvThreadPoolThread::getEntityId() const
{
    return KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::ThreadPoolThread;
}

void KvThreadPoolThread::requestStop()
{
    m_stop_requested = true;
    {
        // The wait condition reads this flag under the same mutex. Set without it, the flag could
        // change between the loop's test and its falling asleep, and the notification would be
        // lost.
        std::lock_guard lock(m_mutex);
        m_stop_waiting = true;
    }
    m_condition.notify_one();
}

void KvThreadPoolThread::queueMessage(MessagePtr message)
{
    if (isStopRequested())
    {
        KV_LOG(Trace, TPThread, "Received thread pool message for queueing: " << message->describe());
        KV_LOG(Trace, TPThread, "Program is shutting down, so message is not queued and thus dismissed.");
        return;
    }
    KV_LOG(Trace, TPThread, "Queueing message " << message->describe());
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    m_condition.notify_one();
}

void KvThreadPoolThread::threadFunction()
{
    // Stored before the first message is handled, so isCurrentThread already answers true inside
    // the handlers.
    m_thread_id = std::this_thread::get_id();
    if (isStopRequested())
        return;

    const KvSourceLocationInfo location = KV_SOURCE_LOCATION;
    while (!isStopRequested())
    {
        // The wrapper encloses one pass and not the whole loop, so an exception it absorbs costs
        // one message and the next pass goes on.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            location,
            [this] {
                MessagePtr message;
                {
                    // The lock ends with this block, before the dispatch: a handler may queue
                    // further messages, which would deadlock on a mutex its own thread still held.
                    std::unique_lock lock(m_mutex);
                    // The condition is tested before sleeping and after each wake-up, so messages
                    // queued earlier are found at once and spurious wake-ups are ignored.
                    m_condition.wait(lock, [this] { return !m_messages.empty() || m_stop_waiting; });
                    if (!m_messages.empty())
                    {
                        message = std::move(m_messages.front());
                        m_messages.pop_front();
                    }
                }
                // Stays null when a stop request woke the loop with an empty queue.
                if (message != nullptr)
                    dispatchMessage(std::move(message));
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
    }
}

namespace
{
template <class Message>
bool dispatchAs(const MessagePtr& message, KvThreadPool* pool)
{
    // Gives null for another message type, so the caller can try the next one. The typed pointer
    // also selects the handleMessage overload at compile time.
    auto typed = std::dynamic_pointer_cast<Message>(message);
    if (typed == nullptr)
        return false;
    KV_LOG(Trace, TPThread, "Dispatching message " << typed->describe());
    pool->handleMessage(typed);
    return true;
}
} // namespace

void KvThreadPoolThread::dispatchMessage(MessagePtr message)
{
    // The chain stops at the first matching type, so at most one handler runs for a message.
    if (dispatchAs<KvTPMessageAddJobNoParam>(message, m_pool) || dispatchAs<KvTPMessageAddJobWithParam>(message, m_pool)
        || dispatchAs<KvTPMessageStartJob>(message, m_pool) || dispatchAs<KvTPMessageJobFinished>(message, m_pool)
        || dispatchAs<KvTPMessageCancelAllJobsInGroup>(message, m_pool)
        || dispatchAs<KvTPMessageCancelAllJobs>(message, m_pool))
        return;

    KV::Util::KvAssertionControl::checkFailed(
        KV_SOURCE_LOCATION,
        "!\"Unknownm thread pool message.\"");
}
} // namespace KV::ThreadPool
