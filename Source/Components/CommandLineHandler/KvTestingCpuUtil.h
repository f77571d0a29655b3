#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace KV::Test
{
// Debug settings of the processor load: a limit of the cores to use and a
// number of busy threads that keep cores occupied. One instance:
// Singleton<KvTestingCpuUtil>; its busy threads stop at the latest when it
// is destroyed.
class KvTestingCpuUtil
{
public:
    ~KvTestingCpuUtil();

    // Asks the platform's core limit for count cores and keeps count, at
    // most the cores available.
    bool restrictAvailableCpuCores(int count);
    // Stops the busy threads that run and starts count new ones (at most one
    // per core available), named "KvCoreBlockerThread " with the index from 1.
    void startBusyThreads(int count);
    // Returns when every busy thread has ended.
    void stopBusyThreads();

    int getMaxCoreCount() const noexcept { return m_max_core_count.load(); }
    int getBusyThreadCount() const noexcept { return m_busy_thread_count.load(); }

    // The logical cores of the machine, as the thread pool counts them.
    static int getAvailableCoreCount();

private:
    static int clampToAvailableCores(int count, const char* what);

    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_busy_thread_count{0};
    // 0: not restricted.
    std::atomic<int> m_max_core_count{0};
};
} // namespace KV::Test
