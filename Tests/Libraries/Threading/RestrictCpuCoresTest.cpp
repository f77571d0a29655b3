#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Support/KvCpuAffinity.h"
#include "Threading/ThreadName.h"

namespace
{
using KV::Test::cpusOfThread;

// A thread that stays until it is released, so that the process has more
// than the test's own thread while the limit changes.
class RestrictCpuCoresParkedThread
{
public:
    RestrictCpuCoresParkedThread()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              m_condition.wait(lock, [this] { return m_release; });
          })
    {
    }
    ~RestrictCpuCoresParkedThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_condition.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_release = false;
    std::thread m_thread;
};

// Each count limits every thread, those running and those started later, to
// the first processors of the set the process started with; the full count
// gives that set back.
TEST(RestrictCpuCores, EveryThreadGetsTheFirstProcessorsOfTheStartingSet)
{
    const std::vector<int> starting = cpusOfThread(0);
    ASSERT_FALSE(starting.empty());
    const unsigned available = static_cast<unsigned>(starting.size());
    const auto firstOf = [&starting](std::size_t count) {
        return std::vector<int>(starting.begin(), starting.begin() + static_cast<std::ptrdiff_t>(count));
    };
    struct Case
    {
        unsigned count;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {1, firstOf(1)},
        {2, firstOf(std::min<std::size_t>(2, available))},
        {0, firstOf(1)},
        {available + 5, starting},
        {available > 1 ? available - 1 : 1, firstOf(available > 1 ? available - 1 : 1)},
        {available, starting},
    };
    RestrictCpuCoresParkedThread parked;
    for (const auto& c : cases)
    {
        const std::string name = "count " + std::to_string(c.count);
        ASSERT_TRUE(Orlisk::Lib::Threading::restrictCpuCores(c.count)) << name;
        const auto threads = KV::Test::cpusOfEveryThread();
        EXPECT_GE(threads.size(), 2u) << name;
        for (const auto& [id, cpus] : threads)
            EXPECT_EQ(cpus, c.expected) << name << ", thread " << id;
        std::vector<int> later;
        std::thread([&later] { later = cpusOfThread(0); }).join();
        EXPECT_EQ(later, c.expected) << name << ", a thread started afterwards";
    }
    EXPECT_EQ(cpusOfThread(0), starting);
}
} // namespace
