#include "Infrastructure/Threading/KvApplicationThread.h"

#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Threading/ThreadName.h"
#include "Utilities/FinalAction.h"

#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

namespace KV::Threading
{
namespace
{
std::atomic<std::chrono::milliseconds::rep> finish_wait_step_ms{50};
// How long the end of a thread whose function has returned may take.
constexpr auto end_timeout = std::chrono::seconds(10);
}

KvApplicationThread::KvApplicationThread()
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                            &KvApplicationThread::handleMessageApplicationIsShuttingDown);
}

KvApplicationThread::~KvApplicationThread()
{
    stopListening();
    if (m_started.load())
    {
        // The subclass's requestStop no longer exists here; its owner should
        // have called stopThreadAndWait before.
        m_stop_requested = true;
        waitUntilFinished();
    }
    joinFinishedThread();
    releaseMultipleLogsOwnership();
}

void KvApplicationThread::joinFinishedThread()
{
    std::lock_guard lock(m_thread_mutex);
    if (!m_thread.joinable())
        return;
    // Only a thread whose function has returned is waited for, and only for
    // a while: the system lists a thread until it has ended, and a join
    // after that returns at once. One that outlasts the bound is let go.
    if (m_thread.get_id() != std::this_thread::get_id() && m_finished.load())
    {
        const std::string task = "/proc/self/task/" + std::to_string(m_system_thread_id.load());
        const auto deadline = std::chrono::steady_clock::now() + end_timeout;
        while (::access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (::access(task.c_str(), F_OK) != 0)
        {
            m_thread.join();
            return;
        }
        KV_LOG(Error, SMThread, "Thread " << m_name << " has not ended within " << end_timeout.count() << " s.");
    }
    m_thread.detach();
}

void KvApplicationThread::startThread()
{
    m_name = getThreadName();
    // Marked started before the thread exists, so that a stop or wait issued
    // before the thread runs still waits for it.
    m_started = true;
    try
    {
        std::lock_guard lock(m_thread_mutex);
        m_thread = std::thread([this] { run(); });
    }
    catch (...)
    {
        m_started = false;
        throw;
    }
}

void KvApplicationThread::requestStop()
{
    m_stop_requested = true;
}

bool KvApplicationThread::hasThreadFinished() const
{
    return m_finished.load();
}

void KvApplicationThread::stopThreadAndWait()
{
    if (!m_started.load())
        return;
    requestStop();
    waitUntilFinished();
    joinFinishedThread();
}

void KvApplicationThread::waitUntilFinished()
{
    std::unique_lock lock(m_finish_mutex);
    while (!m_finished.load())
        m_finish_condition.wait_for(lock, std::chrono::milliseconds(finish_wait_step_ms.load()));
}

void KvApplicationThread::setFinishWaitStep(std::chrono::milliseconds step)
{
    finish_wait_step_ms = step.count();
}

void KvApplicationThread::notifyThreadExited()
{
    using KV::Lifecycle::KvIShutdownSynchronizer;
    InterfaceManager registry;
    if (!registry.hasInterface<KvIShutdownSynchronizer>())
        return;
    registry.getInterface<KvIShutdownSynchronizer>()->reportAsyncTaskFinished(getEntityId());
}

void KvApplicationThread::run()
{
    m_system_thread_id = static_cast<int>(::gettid());
    // Whichever way the thread function ends, the thread reports its end and
    // counts as finished, so nobody waits for it for ever.
    auto finish = Orlisk::Lib::Util::finally([this] {
        try
        {
            notifyThreadExited();
        }
        catch (...)
        {
        }
        releaseMultipleLogsOwnership();
        // Notified under the lock: the waiter cannot go on (and its owner
        // destroy this object) before the notification is done.
        std::lock_guard lock(m_finish_mutex);
        m_finished = true;
        m_finish_condition.notify_all();
    });

    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KvSourceLocationInfo(__FILE__, __LINE__, "void KV::Threading::KvApplicationThread::run()"),
        [this] {
            m_started = true;
            KV_LOG(Trace, SMThread, "Thread started : " << m_name);
            setCurrentThreadName(m_name);
            threadFunction();
            KV_LOG(Info, SMThread, "Thread leaving ...");
        },
        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
}

void KvApplicationThread::handleMessageApplicationIsShuttingDown(KvMessageApplicationIsShuttingDown&)
{
    requestStop();
}

void setCurrentThreadName(const std::string& name)
{
    Orlisk::Lib::Threading::setThreadName(name);
    KV::ExceptionHandling::KvExceptionHandler::registerThreadExceptionHandler();
}

void releaseMultipleLogsOwnership()
{
    KvLogger::endMultipleLogs();
}
} // namespace KV::Threading
