#include "Infrastructure/Messaging/KvMessageFilterThread.h"

#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvStateMachineInfo.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"

#include <chrono>
#include <thread>

namespace KV::Messaging
{
KvMessageFilterThread::KvMessageFilterThread(KvIMessaging* messaging) : m_messaging(messaging)
{
    // The state machine is created before this service in the application;
    // without one the thread still wakes on deliveries.
    if (InterfaceManager().hasInterface<KV::StateMachine::KvIStateMachine>())
    {
        m_state_machine_info = std::make_unique<KV::StateMachine::KvStateMachineInfo>();
        m_state_machine_info->setStateEntryCallback([this](auto, auto) { trigger(1); });
        m_state_machine_info->setStateExitCallback([this](auto, auto) { trigger(2); });
    }
}

KvMessageFilterThread::~KvMessageFilterThread()
{
    stopThreadAndWait();
}

void KvMessageFilterThread::requestStop()
{
    // The flag first, then the signal: a thread between its check and its
    // wait still sees the signal, so the stop is never lost.
    KvApplicationThread::requestStop();
    m_wake_event.signal();
}

void KvMessageFilterThread::threadFunction()
{
    m_filter_manager = m_messaging->getMessageFilterManager();
    while (!isStopRequested())
    {
        m_wake_event.wait();
        m_wake_event.reset();
        if (isStopRequested())
            break;
        m_filter_manager->processCache();
        ++m_pass_count;
    }
}

KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit KvMessageFilterThread::getEntityId() const
{
    return KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::MessageFilterThread;
}

void KvMessageFilterThread::trigger(int reason)
{
    m_wake_reason = reason;
    m_wake_event.signal();
}

void KvMessageFilterThread::enablePeriodicallyTimer()
{
    InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()->launchJob(
        "MessageFilterPeriodicSendMessagesTimer",
        [this] {
            while (!isStopRequested())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                trigger(16);
            }
        },
        KV::ThreadPool::KvJobGroupId::StandAlone, nullptr);
}
} // namespace KV::Messaging
