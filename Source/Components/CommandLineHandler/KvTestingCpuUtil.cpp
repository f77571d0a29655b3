/*
 * Limits the cores in use and keeps cores occupied with threads that only yield. Both requests are
 * first cut to the cores the machine has. Starting and stopping hold the same mutex and join the
 * old threads before the list is cleared, so two sets of busy threads never run together.
 */
#include "Components/CommandLineHandler/KvTestingCpuUtil.h"

#include <JuceHeader.h>

#include <algorithm>
#include <string>

#include "Logging/KvLog.h"
#include "Threading/ThreadName.h"

namespace KV::Test
{
KvTestingCpuUtil::~KvTestingCpuUtil()
{
    stopBusyThreads();
}

int KvTestingCpuUtil::getAvailableCoreCount()
{
    return std::max(1, juce::SystemStats::getNumCpus());
}

// Limits only from above: with 8 cores, 12 becomes 8, while zero or a negative count passes
// unchanged.
int KvTestingCpuUtil::clampToAvailableCores(int count, const char* what)
{
    const int available = getAvailableCoreCount();
    if (count <= available)
        return count;
    KV_LOG(Warning, Test, what << " " << count << " limited to the " << available << " cores available.");
    return available;
}

bool KvTestingCpuUtil::restrictAvailableCpuCores(int count)
{
    count = clampToAvailableCores(count, "Core count");
    const bool restricted = Orlisk::Lib::Threading::restrictCpuCores(static_cast<unsigned>(count));
    m_max_core_count = count;
    return restricted;
}

void KvTestingCpuUtil::startBusyThreads(int count)
{
    // More busy threads than cores only starve the machine.
    count = clampToAvailableCores(count, "Busy-thread count");
    std::lock_guard lock(m_mutex);
    m_stop = true;
    // Ends at once: a busy thread checks m_stop on every turn and blocks on nothing.
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
    // Lowered only after the joins: any earlier, an old thread could miss the stop and its join
    // would wait forever.
    m_stop = false;
    for (int index = 1; index <= count; ++index)
    {
        m_threads.emplace_back([this, index]() {
            Orlisk::Lib::Threading::setThreadName("KvCoreBlockerThread " + std::to_string(index));
            ++m_busy_thread_count;
            while (!m_stop.load())
                std::this_thread::yield();
            --m_busy_thread_count;
        });
    }
}

void KvTestingCpuUtil::stopBusyThreads()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
    for (auto& thread : m_threads) // ends at once, as above
        thread.join();
    m_threads.clear();
}
} // namespace KV::Test
