/*
 * Runs a thread that posts a heartbeat each period and compares how many were posted with how many
 * came back. The counters are atomic because the loop raises one and the message callback the
 * other.
 */
#include "Test/Watchdog/KvWatchdog.h"

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"

namespace KV::Test::Util
{
KvWatchdog::KvWatchdog(std::chrono::milliseconds period, std::uint64_t stall_heartbeats)
    : m_period(period), m_stall_heartbeats(stall_heartbeats)
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvWatchdog::onWatchdogHeartbeat);
}

KvWatchdog::~KvWatchdog()
{
    stopThreadAndWait();
}

void KvWatchdog::requestStop()
{
    {
        // The flag changes under the mutex the loop waits with; otherwise the wake-up could fall
        // between its test of the flag and its sleep, and the stop would wait for the period to
        // end.
        std::lock_guard lock(m_wake_mutex);
        KvApplicationThread::requestStop();
    }
    m_wake.notify_all();
}

KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit KvWatchdog::getEntityId() const
{
    return KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::Watchdog;
}

void KvWatchdog::threadFunction()
{
    while (!isStopRequested())
    {
        {
            std::unique_lock lock(m_wake_mutex);
            if (m_wake.wait_for(lock, m_period, [this] { return isStopRequested(); }))
                break;
        }
        KV::Messaging::KvMessageHandler::postMessageAsync(new MessageHeartbeat());
        ++m_heartbeats_posted;
        checkForStall();
    }
}

void KvWatchdog::onWatchdogHeartbeat(MessageHeartbeat&)
{
    ++m_heartbeats_received;
}

void KvWatchdog::checkForStall()
{
    const std::uint64_t posted = m_heartbeats_posted.load();
    const std::uint64_t received = m_heartbeats_received.load();
    // The callback can count a heartbeat before the loop has counted its posting, so the
    // difference is held at 0 instead of wrapping round. With 45 posted and 15 received, 30 are
    // missing, which reaches the default limit.
    const std::uint64_t missing = posted > received ? posted - received : 0;
    if (missing < m_stall_heartbeats)
    {
        m_stall_reported = false;
        return;
    }
    // A stall first seen while disabled is not marked as reported, so it is still reported if the
    // watchdog is enabled before the stall ends.
    if (!m_enabled.load() || m_stall_reported)
        return;
    m_stall_reported = true;
    KV_LOG(Error, Test, "Watchdog: the message thread has not delivered " << missing
                                                                          << " heartbeats; stopping the tests");
    KV::Test::AutomatedTest::KvAutomatedTestHelper::setStopTests(true);
}
} // namespace KV::Test::Util
