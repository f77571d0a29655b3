#pragma once

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "KvHighestProcessedEvent.h"
#include "KvProjectHandlerTestDouble.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace KV::Test
{
// The state machine as start-up builds it: messaging, the thread pool, the
// state-machine component and the project handler (here its test double),
// with the test's thread as the message thread.
class KvStateMachineTestEnvironment
{
public:
    KvStateMachineTestEnvironment()
    {
        // Send ids start again with the message handler.
        KV::StateMachine::KvPoster::m_last_async_event_sent_id = -1;
        KV::StateMachine::KvPoster::m_last_sync_event_sent_id = -1;
        m_pool.create();
        m_component.create();
        m_handler = std::make_unique<KvProjectHandlerTestDouble>();
        machine().addTestingListener(&m_processed);
    }

    ~KvStateMachineTestEnvironment()
    {
        waitUntilIdle(std::chrono::seconds(2));
        machine().removeTestingListener(&m_processed);
        m_component.destroy();
        m_handler.reset();
        m_pool.destroy();
    }

    KvStateMachineTestEnvironment(const KvStateMachineTestEnvironment&) = delete;
    KvStateMachineTestEnvironment& operator=(const KvStateMachineTestEnvironment&) = delete;

    KV::StateMachine::KvStateMachine& machine()
    {
        return *dynamic_cast<KV::StateMachine::KvStateMachine*>(
            InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>());
    }

    KvProjectHandlerTestDouble& handler() { return *m_handler; }

    // Initialises as the main component does and waits until the initial
    // entry has reached every listener.
    bool initialise()
    {
        machine().initialise();
        auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
        return pumpMessageLoopUntil([pool] { return !pool->hasJobGroup(KV::ThreadPool::KvJobGroupId::StandAlone); })
               && waitUntilIdle();
    }

    // Every event posted so far has been processed (events that actions post
    // come later and carry larger send ids), nothing is pending and the
    // machine is back in its stable state.
    bool waitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return pumpMessageLoopUntil([this] { return m_processed.isIdle(machine()); }, timeout);
    }

private:
    // The pool's own reports (job finished, group finished) have no receiver here.
    KvMessagingTestEnvironment m_messaging{KvMessagingTestEnvironment::Receivers::Optional};
    KV::Lifecycle::KvComponent_ThreadPool m_pool;
    KV::Lifecycle::KvComponent_StateMachine m_component;
    std::unique_ptr<KvProjectHandlerTestDouble> m_handler;
    KvHighestProcessedEvent m_processed;
};

// Records every notification with the thread it arrived on.
class KvRecordingListener : public KV::StateMachine::KvIStateMachineListener
{
public:
    struct Notification
    {
        bool entry;
        StateMachineClient::StateId state;
        StateMachineClient::EventId event;
        bool on_message_thread;

        bool operator==(const Notification& other) const
        {
            return entry == other.entry && state == other.state && event == other.event;
        }
    };

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override
    {
        record(true, state, event);
    }

    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override
    {
        record(false, state, event);
    }

    std::vector<Notification> notifications() const
    {
        std::lock_guard lock(m_mutex);
        return m_notifications;
    }

private:
    void record(bool entry, StateMachineClient::StateId state, const StateMachineClient::EventPtr& event)
    {
        const bool on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        std::lock_guard lock(m_mutex);
        m_notifications.push_back({entry, state, StateMachineClient::getEventIdOf(event), on_message_thread});
    }

    mutable std::mutex m_mutex;
    std::vector<Notification> m_notifications;
};

// Records the send id of every processed event.
class KvRecordingTestingListener : public KV::StateMachine::KvIStateMachineListenerTesting
{
public:
    void eventProcessed(int send_id) override
    {
        std::lock_guard lock(m_mutex);
        m_send_ids.push_back(send_id);
    }

    std::vector<int> sendIds() const
    {
        std::lock_guard lock(m_mutex);
        return m_send_ids;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_send_ids;
};
} // namespace KV::Test
