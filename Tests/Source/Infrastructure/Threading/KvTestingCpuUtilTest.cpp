#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <string>
#include <thread>
#include <vector>

#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvCpuAffinity.h"
#include "Support/KvTestSupport.h"

namespace
{
using KV::Test::KvTestingCpuUtil;

// The kernel cuts "KvCoreBlockerThread N" to 15 bytes.
constexpr const char* kv_cpu_util_busy_name = "KvCoreBlockerTh";

int kvCpuUtilBusyThreads()
{
    return KV::Test::threadsNamed(kv_cpu_util_busy_name);
}

// The processors the test program started with.
std::vector<int> kvCpuUtilStartingCpus()
{
    static const std::vector<int> starting = KV::Test::cpusOfThread(0);
    return starting;
}

// Every thread of the process runs on exactly these processors.
::testing::AssertionResult everyThreadRunsOn(const std::vector<int>& expected)
{
    for (const auto& [id, cpus] : KV::Test::cpusOfEveryThread())
        if (cpus != expected)
            return ::testing::AssertionFailure() << "thread " << id << " has " << cpus.size() << " processors, not "
                                                 << expected.size();
    return ::testing::AssertionSuccess();
}

// Busy threads count themselves once they spin and are gone from the process
// when the stop returns; a new start ends the earlier threads first; counts
// above the cores are limited to them, none below 1.
TEST(KvTestingCpuUtilTest, BusyThreadsStartAndStop)
{
    const int cores = KvTestingCpuUtil::getAvailableCoreCount();
    ASSERT_EQ(kvCpuUtilBusyThreads(), 0);
    struct Case
    {
        int asked;
        int running;
    };
    const std::vector<Case> cases{{3, std::min(3, cores)}, {2, std::min(2, cores)}, {cores + 3, cores}, {0, 0},
                                  {-2, 0}};
    KvTestingCpuUtil cpu;
    cpu.startBusyThreads(2);
    for (const auto& c : cases)
    {
        const std::string name = "asked " + std::to_string(c.asked);
        cpu.startBusyThreads(c.asked);
        EXPECT_TRUE(KV::Test::waitUntil([&] { return cpu.getNumBusyThreads() == c.running; })) << name;
        EXPECT_EQ(kvCpuUtilBusyThreads(), c.running) << name << ": the earlier threads have ended";
        EXPECT_EQ(cpu.hasBusyThreads(), c.running > 0) << name;
    }
    cpu.startBusyThreads(3);
    ASSERT_TRUE(KV::Test::waitUntil([&] { return cpu.getNumBusyThreads() == std::min(3, cores); }));
    cpu.stopBusyThreads();
    EXPECT_EQ(cpu.getNumBusyThreads(), 0);
    EXPECT_FALSE(cpu.hasBusyThreads());
    EXPECT_EQ(kvCpuUtilBusyThreads(), 0);
}

// A limit applies to every thread of the process, busy threads included,
// with the count clamped to 1 ... the cores; lifting it gives back the
// processors the program started with and stops the busy threads.
TEST(KvTestingCpuUtilTest, RestrictAndLiftReadBackFromTheAffinity)
{
    const std::vector<int> starting = kvCpuUtilStartingCpus();
    const int cores = KvTestingCpuUtil::getAvailableCoreCount();
    if (starting.size() < 2)
        GTEST_SKIP() << "the program may run on one processor only: no limit can narrow it";
    const auto firstOf = [&starting](int count) {
        return std::vector<int>(starting.begin(),
                                starting.begin() + std::min<std::ptrdiff_t>(count, static_cast<std::ptrdiff_t>(starting.size())));
    };
    struct Case
    {
        int asked;
        int recorded;
        bool restricted;
    };
    const std::vector<Case> cases{
        {2, 2, cores != 2}, {1, 1, true}, {0, 1, true}, {-4, 1, true}, {cores + 4, cores, false}, {cores, cores, false},
    };
    KvTestingCpuUtil cpu;
    for (const auto& c : cases)
    {
        const std::string name = "asked " + std::to_string(c.asked);
        KV::Test::KvFailedCheckRecorder checks;
        cpu.startBusyThreads(1);
        cpu.restrictAvailableCpuCores(c.asked);
        EXPECT_TRUE(checks.expressions().empty()) << name;
        EXPECT_EQ(cpu.getNumMaxCpuCores(), c.recorded) << name;
        EXPECT_EQ(cpu.isCpuCoresRestricted(), c.restricted) << name;
        EXPECT_TRUE(everyThreadRunsOn(firstOf(c.recorded))) << name;
        cpu.startBusyThreads(1);
        ASSERT_TRUE(KV::Test::waitUntil([&] { return cpu.getNumBusyThreads() == 1; })) << name;
        EXPECT_TRUE(everyThreadRunsOn(firstOf(c.recorded))) << name << ": a busy thread started under the limit";

        cpu.setAllAvailableCpuCores();
        EXPECT_EQ(cpu.getNumMaxCpuCores(), 0) << name;
        EXPECT_FALSE(cpu.isCpuCoresRestricted()) << name;
        EXPECT_FALSE(cpu.hasBusyThreads()) << name;
        EXPECT_EQ(kvCpuUtilBusyThreads(), 0) << name;
        EXPECT_TRUE(everyThreadRunsOn(starting)) << name;
    }
}

// The utility's end lifts its limit and ends its busy threads.
TEST(KvTestingCpuUtilTest, DestructionLiftsTheLimitAndEndsTheBusyThreads)
{
    const std::vector<int> starting = kvCpuUtilStartingCpus();
    {
        KvTestingCpuUtil cpu;
        cpu.restrictAvailableCpuCores(1);
        cpu.startBusyThreads(2);
        ASSERT_TRUE(KV::Test::waitUntil([&] { return cpu.getNumBusyThreads() == 2; }));
        ASSERT_EQ(KV::Test::cpusOfThread(0).size(), 1u);
    }
    EXPECT_EQ(kvCpuUtilBusyThreads(), 0);
    EXPECT_TRUE(everyThreadRunsOn(starting));
}
} // namespace
