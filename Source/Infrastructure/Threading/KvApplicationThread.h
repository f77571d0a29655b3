#pragma once

#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "Infrastructure/Threading/KvIApplicationThread.h"
#include "Infrastructure/Threading/KvThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace KV::Threading
{
// Base of the application's service threads. Runs the subclass's loop on a
// detached thread, names the thread, logs its start and end, stops on request
// or when the application shuts down, and reports its end to the shutdown
// synchroniser.
using KvMessageApplicationIsShuttingDown =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationIsShuttingDown, KV::Messaging::KvMessageEmptyPayload>;

class KvApplicationThread : public KvThread,
                            public KvIApplicationThread,
                            public KV::Messaging::KvMessageListener<KvApplicationThread>
{
public:
    ~KvApplicationThread() override;

    virtual void startThread();
    // Callable from any thread; a subclass whose loop blocks overrides it to wake the loop.
    virtual void requestStop();
    virtual void threadFunction() = 0;
    virtual KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit getEntityId() const = 0;
    virtual const char* getThreadName() const = 0;
    virtual bool hasThreadFinished() const;
    // Requests a stop and waits until the thread has left: woken by the
    // thread's end, not by a poll.
    virtual void stopThreadAndWait();
    virtual void notifyThreadExited();

    bool isStopRequested() const { return m_stop_requested.load(); }
    bool hasThreadStarted() const { return m_started.load(); }

    void handleMessageApplicationIsShuttingDown(KvMessageApplicationIsShuttingDown& message);

    // The longest a wait for the end sleeps between its checks when no end
    // wakes it (50 ms). Tests lengthen it to show that the end wakes the wait.
    static void setFinishWaitStep(std::chrono::milliseconds step);

protected:
    KvApplicationThread();

private:
    void run();
    // Waits for the finished thread to end as a thread, so that nothing of it
    // still runs when its owner (or the process) goes.
    void joinFinishedThread();
    void waitUntilFinished();

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    // Set with m_finished, so that a waiter never misses the end.
    std::mutex m_finish_mutex;
    std::condition_variable m_finish_condition;
    // The system's id of the thread, known once it runs.
    std::atomic<int> m_system_thread_id{0};
    std::mutex m_thread_mutex;
    std::thread m_thread;

protected:
    std::atomic<bool> m_stop_requested{false};
};

// Names the calling thread (the OS gets at most 15 bytes) and installs the
// crash handler for it.
void setCurrentThreadName(const std::string& name);

// Gives back the logger's block slot if the calling thread holds it.
void releaseMultipleLogsOwnership();
} // namespace KV::Threading
