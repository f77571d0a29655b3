/*
 * Carries events from the delivering thread to the state machine through a mutex-guarded queue.
 * The loop in threadFunction takes the front event with waitForEvent and processes it with the
 * mutex free, so new events can be queued meanwhile. A stop request wakes a waiting loop; once the
 * loop has ended, whatever is still queued is released without being processed.
 */
#include "Infrastructure/StateMachine/KvStateMachineThread.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "Logging/KvLog.h"

namespace KV::StateMachine
{
KvStateMachineThread::KvStateMachineThread(KvStateMachine* state_machine) : m_state_machine(state_machine) {}

KvStateMachineThread::~KvStateMachineThread() = default;

void KvStateMachineThread::queueEvent(const KvEventHolderPtr& holder)
{
    const auto event_name = KV::Enum::name(StateMachineClient::getEventIdOf(holder->event));
    if (isStopRequested())
    {
        KV_LOG(Trace, SMThread, "Thread: Received thread pool message for queueing: " << event_name);
        KV_LOG(Trace, SMThread, "Thread: Program is shutting down, so message is not queued and thus dismissed.");
        KvStateMachine::releaseEventWaiters(holder->event);
        return;
    }

    KV_LOG(Trace, SMThread, "Queueing event " << event_name);
    std::lock_guard lock(m_mutex);
    m_events.push_back(holder);
    m_condition.notify_one();
}

void KvStateMachineThread::requestStop()
{
    {
        // waitForEvent tests this flag under the same mutex, so the signal cannot fall between its
        // test and its wait and get lost.
        std::lock_guard lock(m_mutex);
        m_wake_up = true;
        m_condition.notify_one();
    }
    KvApplicationThread::requestStop();
}

bool KvStateMachineThread::isQueueEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_events.empty();
}

KvEventHolderPtr KvStateMachineThread::waitForEvent()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        // The queue is looked at before the wake-up flag, so an event already queued is still
        // returned after a wake-up.
        if (!m_events.empty())
        {
            auto holder = std::move(m_events.front());
            m_events.pop_front();
            return holder;
        }
        if (m_wake_up)
            return {};
        // Waiting gives up the mutex and may end without a signal, so the loop tests both
        // conditions again.
        m_condition.wait(lock);
    }
}

void KvStateMachineThread::threadFunction()
{
    while (!isStopRequested())
    {
        // The wrapper sits inside the loop, so an exception it catches costs one event and not the
        // whole thread.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [this]
            {
                if (auto holder = waitForEvent())
                    m_state_machine->processEvent(holder);
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
    }
    // Events left in the queue are never carried out; their senders are released.
    std::deque<KvEventHolderPtr> left;
    {
        // Swapping under the lock lets the waiters be released with the mutex free.
        std::lock_guard lock(m_mutex);
        left.swap(m_events);
    }
    for (const auto& holder : left)
        KvStateMachine::releaseEventWaiters(holder->event);
}

KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit KvStateMachineThread::getEntityId() const
{
    return KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::StateMachineThread;
}

const char* KvStateMachineThread::getThreadName() const
{
    return "KvStateMachineThread";
}
} // namespace KV::StateMachine
