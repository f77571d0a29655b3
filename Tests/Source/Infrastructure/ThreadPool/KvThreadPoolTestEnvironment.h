/*
 * Builds a running thread pool with messaging for a test and lets the test watch what the pool
 * reports. The environment creates the pool and its message thread, publishes both through
 * `InterfaceManager`, and takes them down in a fixed order. Messages from the pool land in a
 * recorder guarded by a mutex, while the shutdown fake notes reports in atomics, so both can be
 * read while other threads work. A test normally starts jobs, may hold them at a gate, and then
 * pumps the message loop until the recorder and the pool agree that the group has ended.
 */
#pragma once

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadAllThreadPoolGroupJobsFinished.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolThread.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KV::Test
{
using KV::Lifecycle::KvIShutdownSynchronizer;

// Records which entities reported their end.
class KvFakeShutdownSynchronizer : public KvIShutdownSynchronizer
{
public:
    void waitForAsyncTasksToExit() override {}
    void reportAsyncTaskFinished(EntitiesToWaitForQuit entity) override
    {
        // The enum value serves as a bit index, so entity 3 sets mask 8. Values must stay below
        // the bit width of `unsigned`, as a larger shift is undefined.
        const auto bit = 1u << static_cast<unsigned>(entity);
        // The atomic OR keeps bits set by other threads. A repeated report leaves the mask as it
        // was but still raises the count, which is how a test can tell one report from two.
        m_reported.fetch_or(bit);
        ++m_report_count;
    }
    bool hasReported(EntitiesToWaitForQuit entity) const
    {
        return (m_reported.load() & (1u << static_cast<unsigned>(entity))) != 0;
    }
    int reportCount() const { return m_report_count.load(); }

private:
    std::atomic<unsigned> m_reported{0};
    std::atomic<int> m_report_count{0};
};

// Registers a fake shutdown synchroniser for its lifetime.
class KvFakeShutdownSynchronizerRegistration
{
public:
    // The address of a member is registered, so this object must stay in place while registered.
    // The destructor body withdraws it before the member itself is destroyed.
    KvFakeShutdownSynchronizerRegistration() { InterfaceManager().setInterface<KvIShutdownSynchronizer>(&m_synchronizer); }
    ~KvFakeShutdownSynchronizerRegistration() { InterfaceManager().removeInterface<KvIShutdownSynchronizer>(); }
    KvFakeShutdownSynchronizer& get() { return m_synchronizer; }

private:
    KvFakeShutdownSynchronizer m_synchronizer;
};

using KvMessageThreadPoolJobFinished =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ThreadPoolJobFinished,
                             KV::ThreadPool::KvMessagePayloadThreadPoolJobControlObject>;
using KvMessageAllThreadPoolGroupJobsFinished =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AllThreadPoolGroupJobsFinished,
                             KV::ThreadPool::KvMessagePayloadAllThreadPoolGroupJobsFinished>;

// Receives the pool's application messages 43 and 44 in arrival order.
class KvPoolMessagesRecorder : public KV::Messaging::KvMessageListener<KvPoolMessagesRecorder>
{
public:
    // `job_name` is filled for message 43 only; `was_cancelled` and `job_count` carry real values
    // for message 44 only.
    struct Seen
    {
        int id;
        std::string job_name;
        KV::ThreadPool::KvJobGroupId group;
        bool was_cancelled = false;
        std::size_t job_count = 0;
        std::string text;
    };

    KvPoolMessagesRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPoolMessagesRecorder::onJobFinished);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPoolMessagesRecorder::onGroupFinished);
    }
    // Listening stops here and not later in the base class, because the mutex and the vector are
    // destroyed before the base destructor runs and a late callback would touch them.
    ~KvPoolMessagesRecorder() override { stopListening(); }

    void onJobFinished(const KvMessageThreadPoolJobFinished& message)
    {
        const auto& payload = message.getPayload();
        // The `false` and 0 are fillers: an entry for message 43 does not tell whether the job was
        // cancelled.
        add({43, payload.getJobName().toStdString(), payload.getControlObject().m_job_group_id, false, 0,
             payload.describe()});
    }
    void onGroupFinished(const KvMessageAllThreadPoolGroupJobsFinished& message)
    {
        const auto& payload = message.getPayload();
        add({44, "", payload.getJobGroupId(), payload.wasCancelled(), payload.getJobIds().size(), payload.describe()});
    }

    std::vector<Seen> seen() const
    {
        // Returns a copy made under the lock, so callers can iterate while further messages are
        // being added.
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    int count(int id) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& s : m_seen)
            n += s.id == id ? 1 : 0;
        return n;
    }

private:
    void add(Seen seen)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::move(seen));
    }

    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

// Messaging and error handling as at start-up, a fake shutdown synchroniser,
// and a thread pool with its message thread registered as the component does.
class KvThreadPoolTestEnvironment
{
public:
    explicit KvThreadPoolTestEnvironment(int number_of_threads = 2,
                                         KvMessagingTestEnvironment::Receivers receivers =
                                             KvMessagingTestEnvironment::Receivers::Required)
        : m_messaging(receivers)
    {
        m_pool = std::make_unique<KV::ThreadPool::KvThreadPool>(number_of_threads);
        // The thread keeps working with a raw pointer to the pool, so the pool has to be created
        // first and destroyed last.
        m_thread = std::make_unique<KV::ThreadPool::KvThreadPoolThread>(m_pool.get());
        m_thread->startThread();
        InterfaceManager().setInterface<KV::ThreadPool::KvIThreadPool>(m_pool.get());
        InterfaceManager().setInterface<KV::ThreadPool::KvIThreadPoolMessageThread>(m_thread.get());
    }

    ~KvThreadPoolTestEnvironment()
    {
        // Leave no group behind, then take the thread down before the pool.
        m_pool->cancelAllAndWaitForFinishedJobs();
        m_thread->stopThreadAndWait();
        // Each interface is withdrawn before its object is reset, so a lookup cannot hand out a
        // pointer to a destroyed object.
        InterfaceManager().removeInterface<KV::ThreadPool::KvIThreadPoolMessageThread>();
        m_thread.reset();
        InterfaceManager().removeInterface<KV::ThreadPool::KvIThreadPool>();
        m_pool.reset();
        // Gives messages still queued a chance to be delivered while the recorder and the
        // messaging members exist; they are destroyed only after this body ends.
        pumpMessageLoopFor(std::chrono::milliseconds(10));
    }

    KV::ThreadPool::KvThreadPool& pool() { return *m_pool; }
    KV::ThreadPool::KvThreadPoolThread& thread() { return *m_thread; }
    KvFakeShutdownSynchronizer& synchronizer() { return m_synchronizer.get(); }
    KvPoolMessagesRecorder& messages() { return m_recorder; }

    // Pumps the message loop until the group is gone and its message 44 arrived.
    bool waitForGroupEnd(KV::ThreadPool::KvJobGroupId group, int expected_group_messages = 1,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // Both conditions are needed, since the message and the removal of the group from the pool
        // are observed separately. Messages are counted from the start of the environment, not
        // from this call: if a group has already ended once, the default of 1 is met by the old
        // message, so waiting for its second end needs 2.
        return pumpMessageLoopUntil(
            [&] {
                int n = 0;
                for (const auto& s : m_recorder.seen())
                    n += (s.id == 44 && s.group == group) ? 1 : 0;
                return n >= expected_group_messages && !m_pool->hasJobGroup(group);
            },
            timeout);
    }

private:
    // Declaration order matters: messaging comes up first, then the fake synchroniser and the
    // recorder, all before the constructor body creates the pool. Destruction runs in reverse, so
    // the recorder goes while messaging is still there.
    KvMessagingTestEnvironment m_messaging;
    KvFakeShutdownSynchronizerRegistration m_synchronizer;
    KvPoolMessagesRecorder m_recorder;
    std::unique_ptr<KV::ThreadPool::KvThreadPool> m_pool;
    std::unique_ptr<KV::ThreadPool::KvThreadPoolThread> m_thread;
};

// A gate a job waits on, with a time-out so a test never hangs.
class KvGate
{
public:
    // Works once per gate; a second call throws `std::future_error`, because the promise is
    // already satisfied.
    void open() { m_promise.set_value(); }
    // Returns false when the time runs out. An opened gate stays open, so a job arriving after
    // `open()` passes at once, and repeated waits are allowed.
    bool waitOpen(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return m_future.wait_for(timeout) == std::future_status::ready;
    }

private:
    std::promise<void> m_promise;
    // Initialised from `m_promise`, which therefore has to be declared above it.
    std::shared_future<void> m_future{m_promise.get_future().share()};
};
} // namespace KV::Test
