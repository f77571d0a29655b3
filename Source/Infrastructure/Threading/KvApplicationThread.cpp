#include "Infrastructure/Threading/KvApplicationThread.h"

#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Threading/ThreadName.h"
#include "Utilities/FinalAction.h"

#include <chrono>
#include <thread>

namespace KV::Threading
{
namespace
{
constexpr auto poll_interval = std::chrono::milliseconds(50);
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
        while (!m_finished.load())
            std::this_thread::sleep_for(poll_interval);
    }
    joinFinishedThread();
    releaseMultipleLogsOwnership();
}

void KvApplicationThread::joinFinishedThread()
{
    std::lock_guard lock(m_thread_mutex);
    if (!m_thread.joinable())
        return;
    // Only a thread whose function has returned is joined: the rest of its
    // end (its thread-local objects) is short and never waits for anyone.
    if (m_thread.get_id() == std::this_thread::get_id() || !m_finished.load())
        m_thread.detach();
    else
        m_thread.join();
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
    while (!m_finished.load())
        std::this_thread::sleep_for(poll_interval);
    joinFinishedThread();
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
        m_finished = true;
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
