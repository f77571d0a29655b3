#pragma once

#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Infrastructure/Threading/KvEvent_NamedConditionVariable.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"

#include <atomic>
#include <memory>

namespace KV::StateMachine
{
class KvStateMachineInfo;
}

namespace KV::Messaging
{
class KvIMessaging;
class KvMessageFilterManager;

// Makes one pass over the message cache after each wake-up: state entry (1),
// state exit (2), a delivered message (8) or the periodic timer (16).
class KvMessageFilterThread : public KV::Threading::KvApplicationThread
{
public:
    explicit KvMessageFilterThread(KvIMessaging* messaging);
    ~KvMessageFilterThread() override;

    void requestStop() override;
    void threadFunction() override;
    KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit getEntityId() const override;
    const char* getThreadName() const override { return "KvMessageFilterThread"; }

    // Stores the reason and wakes the thread; callable from any thread.
    void trigger(int reason);
    // Wakes the thread every 50 ms through a pool job (the application does not use it).
    void enablePeriodicallyTimer();

    int getWakeReason() const noexcept { return m_wake_reason.load(); }
    int getPassCount() const noexcept { return m_pass_count.load(); }

private:
    KV::Threading::KvEvent_NamedConditionVariable<KV::Threading::SynchronizationId> m_wake_event{
        KV::Threading::SynchronizationId::MessageFilterThread, false};
    std::atomic<int> m_wake_reason{0};
    std::atomic<int> m_pass_count{0};
    std::unique_ptr<KV::StateMachine::KvStateMachineInfo> m_state_machine_info;
    std::shared_ptr<KvMessageFilterManager> m_filter_manager;
    KvIMessaging* m_messaging;
};
} // namespace KV::Messaging
