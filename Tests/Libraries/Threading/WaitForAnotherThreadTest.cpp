/*
 * Checks a polling wait that keeps testing a condition, running an optional action and pausing,
 * until the condition turns false or a time limit is passed. The arguments are the condition, the
 * source location for the log, the pause and the limit in milliseconds, and optionally a signal
 * that cuts a pause short. A limit of 0 means waiting for as long as the condition holds. The
 * tests count how often the action ran, which shows the number of rounds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "Libraries/Logging/KvTestLogCapture.h"
#include "Logging/KvLog.h"
#include "Support/KvTestSupport.h"
#include "Threading/WaitForAnotherThread.h"

using Orlisk::Lib::Threading::WaitForAnotherThread;

namespace
{
// A fixed location with a free line number. The log test expects the signature without its return
// type, followed by the line, as in "...cancelAllAndWaitForFinishedJobs():12: ".
SourceLocationInfo here(int line)
{
    return SourceLocationInfo("/x/KvThreadPool.cpp", line,
                              "void KV::ThreadPool::KvThreadPool::cancelAllAndWaitForFinishedJobs()");
}

TEST(WaitForAnotherThread, ConditionFalseAtOnceLogsBothLinesAndNeverActs)
{
    KV::Test::KvTestLogCapture capture;
    int actions = 0;
    WaitForAnotherThread([] { return false; }, here(12), 50, 100).wait([&] { ++actions; });
    EXPECT_EQ(actions, 0);
    const std::string prefix = KV::Test::KvTestLogCapture::expectedPrefix("   General")
                               + "KV::ThreadPool::KvThreadPool::cancelAllAndWaitForFinishedJobs():12: ";
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{prefix + "Before while loop", prefix + "After while loop"}));
}

TEST(WaitForAnotherThread, TimeLimitCountsTheNominalPauses)
{
    int actions = 0;
    WaitForAnotherThread([] { return true; }, here(1), 50, 100).wait([&] { ++actions; });
    EXPECT_EQ(actions, 3); // elapsed 50, 100, 150: the loop ends once it exceeds 100
}

TEST(WaitForAnotherThread, WithoutLimitWaitsUntilTheOtherThreadIsDone)
{
    std::atomic<bool> busy{true};
    std::promise<void> started;
    auto worker = std::async(std::launch::async, [&] {
        // The worker clears the flag only after the third action has fulfilled the promise, so the
        // loop is forced through at least three rounds.
        started.get_future().wait_for(std::chrono::seconds(10));
        busy = false;
    });
    int actions = 0;
    WaitForAnotherThread([&] { return busy.load(); }, here(1), 1, 0).wait([&] {
        if (++actions == 3)
            started.set_value();
    });
    // At least and not exactly 3: more rounds can pass between set_value and the moment the worker
    // stores false.
    EXPECT_GE(actions, 3);
    EXPECT_FALSE(busy.load());
    EXPECT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// A notification ends the pause at once, also one that comes after the
// condition was tested but before the pause began (here: from the action).
TEST(WaitForAnotherThread, WakeUpEndsThePauseEvenWhenItCameBeforeThePause)
{
    constexpr int hour_ms = 3'600'000;
    Orlisk::Lib::Threading::WakeUpSignal wake_up;
    std::atomic<bool> busy{true};
    std::atomic<int> actions{0};
    auto waiting = std::async(std::launch::async, [&] {
        WaitForAnotherThread([&] { return busy.load(); }, here(1), hour_ms, 0, wake_up).wait([&] {
            if (++actions == 1)
            {
                busy = false;
                wake_up.notifyAll();
            }
        });
    });
    // A pause that was not cut short lasts an hour: the program cannot wait for it.
    KV::Test::exitUnless(waiting.wait_for(std::chrono::seconds(30)) == std::future_status::ready, "The wait");
    // The wait tests the condition again after waking, finds it false and ends without a second
    // action.
    EXPECT_EQ(actions.load(), 1);
}

TEST(WaitForAnotherThread, EmptyConditionThrows)
{
    // Calling an empty std::function throws std::bad_function_call, and the wait lets it through
    // to the caller.
    EXPECT_THROW(WaitForAnotherThread({}, here(1), 1, 1).wait(), std::bad_function_call);
}
} // namespace
