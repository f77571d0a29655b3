#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace KV::Test
{
// Debug settings of the processor load: a limit of the cores the process may
// use and a number of busy threads that keep cores occupied. One instance:
// Singleton<KvTestingCpuUtil>; at the latest its destruction stops the busy
// threads and lifts the limit. The operations are called one at a time.
class KvTestingCpuUtil
{
public:
    // How long stopBusyThreads waits for the threads to end.
    static constexpr int stop_timeout_ms = 1'200'000;

    ~KvTestingCpuUtil();

    // Limits every thread of the process to count cores, clamped to 1..the
    // cores available, and keeps that count. A refused limit is the failed
    // assertion "result != 0".
    void restrictAvailableCpuCores(int count);
    // Stops the busy threads and lifts the limit.
    void setAllAvailableCpuCores();
    // The core count last restricted to; 0 when not restricted.
    int getNumMaxCpuCores() const noexcept { return m_max_core_count.load(); }
    // A limit below the cores available is in force.
    bool isCpuCoresRestricted() const;

    // Ends the busy threads that run and starts count new ones (at most one
    // per core available), named "KvCoreBlockerThread " with the number from
    // 1. Returns at once: the threads count themselves when they run.
    void startBusyThreads(int count);
    // Returns when every busy thread has ended, or after stop_timeout_ms
    // (logged); the stop request stays in force for any thread left.
    void stopBusyThreads();
    int getNumBusyThreads() const noexcept { return m_running->load(); }
    bool hasBusyThreads() const noexcept { return getNumBusyThreads() > 0; }

    // The logical cores of the machine, as the thread pool counts them.
    static int getAvailableCoreCount();

private:
    // Shared with the busy threads of one start, so that a thread left
    // behind by a time-out never touches this object.
    struct BusyThreads
    {
        std::atomic<bool> stop{false};
        std::atomic<int> ended{0};
    };

    std::mutex m_mutex;
    // The busy threads spinning now, of every start.
    std::shared_ptr<std::atomic<int>> m_running = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<BusyThreads> m_busy = std::make_shared<BusyThreads>();
    std::vector<std::thread> m_threads;
    // 0: not restricted.
    std::atomic<int> m_max_core_count{0};
};
} // namespace KV::Test
