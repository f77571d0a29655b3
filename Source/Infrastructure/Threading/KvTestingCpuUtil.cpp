/*
 * Loads the processor for tests by narrowing the cores the process may use and by spinning threads
 * that occupy them. Each start stops the former set of threads, then gives the new set its own
 * shared record holding a stop flag and an ended count; stopping raises the flag and waits on the
 * count. The mutex guards the thread list and the current record, while the running counter spans
 * all starts.
 */
#include "Infrastructure/Threading/KvTestingCpuUtil.h"

#include <JuceHeader.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Logging/KvLog.h"
#include "Threading/ThreadName.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Test
{
KvTestingCpuUtil::~KvTestingCpuUtil()
{
    setAllAvailableCpuCores();
}

int KvTestingCpuUtil::getAvailableCoreCount()
{
    return std::max(1, juce::SystemStats::getNumCpus());
}

void KvTestingCpuUtil::restrictAvailableCpuCores(int count)
{
    // 0 or less would be no core (or, unsigned, a huge count) to the platform.
    const int available = getAvailableCoreCount();
    // With 8 cores, 0 becomes 1 and 12 becomes 8.
    const int clamped = std::clamp(count, 1, available);
    if (clamped != count)
        KV_LOG(Warning, Test, "Core count " << count << " limited to " << clamped << " (1 to " << available << ").");
    const int result = Orlisk::Lib::Threading::restrictCpuCores(static_cast<unsigned>(clamped)) ? 1 : 0;
    // Kept even when the platform refused the limit, since the result is asserted only afterwards.
    m_max_core_count = clamped;
    KV_ASSERT(result != 0);
}

void KvTestingCpuUtil::setAllAvailableCpuCores()
{
    stopBusyThreads();
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const int result =
        Orlisk::Lib::Threading::restrictCpuCores(std::max(1u, std::thread::hardware_concurrency())) ? 1 : 0;
    m_max_core_count = 0;
    KV_ASSERT(result != 0);
}

bool KvTestingCpuUtil::isCpuCoresRestricted() const
{
    const int max = m_max_core_count.load();
    // A limit equal to the full core count does not count as a restriction.
    return max != 0 && max != juce::SystemStats::getNumCpus();
}

void KvTestingCpuUtil::startBusyThreads(int count)
{
    // Must precede the lock below: stopBusyThreads takes the same non-recursive mutex.
    stopBusyThreads();
    // More busy threads than cores only starve the machine.
    const int available = getAvailableCoreCount();
    if (count > available)
        KV_LOG(Warning, Test, "Busy-thread count " << count << " limited to the " << available << " cores available.");
    count = std::min(count, available);
    std::lock_guard lock(m_mutex);
    // A fresh record, so that threads left over from a timed-out stop still see their own raised
    // flag and are not revived.
    auto busy = std::make_shared<BusyThreads>();
    m_busy = busy;
    for (int number = 1; number <= count; ++number)
    {
        m_threads.emplace_back([busy, running = m_running, number]() {
            KV::Threading::setCurrentThreadName("KvCoreBlockerThread " + std::to_string(number));
            ++*running;
            // Spins without yielding: the point is to keep a core occupied.
            while (!busy->stop.load(std::memory_order_relaxed))
            {
            }
            // Lowered before the ended count rises, so a stop that saw every thread end leaves
            // none of them counted as running.
            --*running;
            ++busy->ended;
        });
    }
}

void KvTestingCpuUtil::stopBusyThreads()
{
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<BusyThreads> busy = m_busy;
    busy->stop = true;
    const auto started = static_cast<int>(m_threads.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stop_timeout_ms);
    while (busy->ended.load() < started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Destroying a joinable std::thread terminates the program, so late threads are detached and
    // ended ones joined before the list is cleared.
    if (busy->ended.load() < started)
    {
        KV_LOG(Error, Test,
               "Busy threads not ended after " << stop_timeout_ms << " ms: " << started - busy->ended.load()
                                               << " left running with the stop request.");
        for (auto& thread : m_threads)
            thread.detach();
    }
    else
        for (auto& thread : m_threads)
            thread.join();
    m_threads.clear();
}
} // namespace KV::Test
