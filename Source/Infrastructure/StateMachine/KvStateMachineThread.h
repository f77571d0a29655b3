#pragma once

#include "Infrastructure/StateMachine/KvEventHolder.h"
#include "Infrastructure/Threading/KvApplicationThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace KV::StateMachine
{
class KvStateMachine;

// The state machine's own thread: takes the queued events one at a time, in
// the order they were queued, and hands each to the state machine, so
// transitions never run on the message thread and never overlap.
class KvStateMachineThread : public KV::Threading::KvApplicationThread
{
public:
    explicit KvStateMachineThread(KvStateMachine* state_machine);
    ~KvStateMachineThread() override;

    // From the thread that delivers the event's message.
    void queueEvent(const KvEventHolderPtr& holder);
    void requestStop() override;
    bool isQueueEmpty() const;

    void threadFunction() override;
    KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit getEntityId() const override;
    const char* getThreadName() const override;

private:
    // An empty pointer once a stop has been requested and nothing is queued.
    KvEventHolderPtr waitForEvent();

    mutable std::mutex m_mutex;
    std::deque<KvEventHolderPtr> m_events;
    std::condition_variable m_condition;
    bool m_wake_up = false;
    KvStateMachine* m_state_machine;
};
} // namespace KV::StateMachine
