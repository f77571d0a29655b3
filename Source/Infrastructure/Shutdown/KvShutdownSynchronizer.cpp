/*
 * Collects the end of each background task as one bit in an atomic mask, and polls that mask at
 * shut-down until every expected bit is set or the time is up. Reports come from other threads and
 * may arrive before the wait begins. The pool is cancelled first, then the shut-down message goes
 * out, and only then does the polling start.
 */
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"

#include <memory>
#include <thread>

namespace KV::Lifecycle
{
namespace
{
using KvMessageApplicationIsShuttingDown =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationIsShuttingDown, KV::Messaging::KvMessageEmptyPayload>;

// The enumeration value is the bit position: Watchdog, 4, gives 16.
constexpr std::uint32_t bitOf(KvIShutdownSynchronizer::EntitiesToWaitForQuit entity)
{
    return 1u << static_cast<int>(entity);
}
} // namespace

KvShutdownSynchronizer::KvShutdownSynchronizer(std::chrono::milliseconds timeout) : m_timeout(timeout)
{
}

bool KvShutdownSynchronizer::allEntitiesFinished() const noexcept
{
    return (m_finished_entities.load() & AllEntities) == AllEntities;
}

std::string KvShutdownSynchronizer::getMissingEntities() const
{
    std::string names;
    // One snapshot serves the whole loop, so reports arriving meanwhile do not mix into the list.
    // A mask of 14 has bits 1 to 3 set and leaves StateMachineThread and Watchdog as missing.
    const auto finished = m_finished_entities.load();
    for (int value = 0; value < static_cast<int>(EntitiesToWaitForQuit::Count); ++value)
    {
        const auto entity = static_cast<EntitiesToWaitForQuit>(value);
        if ((finished & bitOf(entity)) == 0)
            names += (names.empty() ? "" : ", ") + std::string(KV::Enum::name(entity));
    }
    return names;
}

void KvShutdownSynchronizer::waitForAsyncTasksToExit()
{
    // Only a report made from here on counts for the pool.
    m_finished_entities.fetch_and(~bitOf(EntitiesToWaitForQuit::ThreadPoolWorkerThreads));
    m_sleep_count = 0;

    InterfaceManager manager;
    if (manager.hasInterface<KV::ThreadPool::KvIThreadPool>())
        manager.getInterface<KV::ThreadPool::KvIThreadPool>()->cancelAllAndWaitForFinishedJobs();
    else
        KV_LOG(Warning, ShutdownSynchronizer, "Thread pool not registered: no jobs to wait for.");

    {
        // The message stays owned here and is freed after the synchronous call returns.
        auto message = std::make_unique<KvMessageApplicationIsShuttingDown>();
        KV::Messaging::KvMessageHandler::postMessageSync(message.get());
    }

    KV_LOG(Info, ShutdownSynchronizer, "Waiting to exit of asychronous tasks ...");
    // The time-out starts here, so time spent on the pool and the message does not count. The
    // steady clock is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    while (!allEntitiesFinished())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            KV_LOG(Error, ShutdownSynchronizer,
                   "Asychronous tasks did not report their end in time: " << getMissingEntities());
            // Gives up waiting although the missing tasks may still be running.
            return;
        }
        std::this_thread::sleep_for(PollInterval);
        ++m_sleep_count;
    }
    KV_LOG(Info, ShutdownSynchronizer, "All asychronous tasks finished.");
}

void KvShutdownSynchronizer::reportAsyncTaskFinished(EntitiesToWaitForQuit entity)
{
    KV_LOG(Info, ShutdownSynchronizer, "Asychronous task reports finished:" << KV::Enum::name(entity));
    const int value = static_cast<int>(entity);
    // Count and values outside the range set no bit, which also keeps the shift valid. The atomic
    // OR keeps simultaneous reports from overwriting each other, and a repeated report changes
    // nothing.
    if (value >= 0 && value < static_cast<int>(EntitiesToWaitForQuit::Count))
        m_finished_entities.fetch_or(bitOf(entity));
}
} // namespace KV::Lifecycle
