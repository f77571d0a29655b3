/*
 * Tests the helper's waits without a running application: the tests report states and processed
 * events to the helper themselves. A wait can end by a match, by its time limit or by a stop
 * request; some answer a time-out with false, others raise 451, and a stop raises 450. Waits that
 * could hang run through errorCodeWithin on a thread of their own, with a bound that ends the
 * whole program. Where a second thread has to end a wait, a latch holds it back until the waiting
 * side has started.
 */
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <latch>
#include <thread>

using KV::Test::AutomatedTest::KvAutomatedTestHelper;
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using namespace std::chrono_literals;

namespace
{
// Runs `work` on its own thread and returns its error code (0: none). A wait
// that does not end fails the whole program instead of hanging it.
template <class Work>
int errorCodeWithin(std::chrono::seconds bound, Work work)
{
    // Shared with the thread, which is detached and may still be setting its result when this
    // function is already on its way out.
    auto promise = std::make_shared<std::promise<int>>();
    auto result = promise->get_future();
    std::thread([promise, work]() mutable {
        try
        {
            work();
            promise->set_value(0);
        }
        catch (const KV::ErrorHandling::KvError& error)
        {
            KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, error.getErrorCode());
            promise->set_value(error.getErrorCode());
        }
    }).detach();
    if (result.wait_for(bound) != std::future_status::ready)
    {
        std::fprintf(stderr, "a wait did not end within its bound\n");
        // The detached thread may still use locals of the test by reference, so returning is not
        // possible; _Exit ends the program without running destructors.
        std::_Exit(1);
    }
    return result.get();
}

struct KvAutomatedTestHelperTest : ::testing::Test
{
    KvAutomatedTestHelperTest()
    {
        machine.create();
        // The helper lives inside the lifetime of the state machine: made after create, released
        // before destroy.
        helper = std::make_unique<KvAutomatedTestHelper>();
    }
    ~KvAutomatedTestHelperTest() override
    {
        KvAutomatedTestHelper::setStopTests(false);
        helper.reset();
        machine.destroy();
    }

    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    KV::Lifecycle::KvComponent_StateMachine machine;
    std::unique_ptr<KvAutomatedTestHelper> helper;
};
} // namespace

TEST_F(KvAutomatedTestHelperTest, WaitWhileCountsItsSteps)
{
    struct Case
    {
        int timeout_ms;
        int true_evaluations; // the condition holds this often, then turns false
        bool result;
        int evaluations;
    };
    const Case cases[] = {
        {100, 0, true, 1},   // false at once: true without sleeping
        {0, 0, false, 1},    // no time: false, the condition still read once
        {0, 1000, false, 1}, //
        {-5, 1000, false, 1},
        {50, 1000, false, 6}, // read at 0, 10, ... 50 ms of steps
        {50, 2, true, 3},
        {50, 5, false, 6},   // turns false when the last step is used up: a time-out
        {50, 4, true, 5},
    };
    for (const auto& c : cases)
    {
        int evaluations = 0;
        // The counter rises with each read, so the condition holds for the first true_evaluations
        // reads. For {50, 4} it holds at 0, 10, 20 and 30 ms and fails on the fifth read at 40 ms,
        // in time; for {50, 5} it fails on the sixth at 50 ms, too late.
        const bool result = helper->waitWhile(c.timeout_ms, 10, [&] { return evaluations++ < c.true_evaluations; });
        EXPECT_EQ(result, c.result) << c.timeout_ms << " " << c.true_evaluations;
        EXPECT_EQ(evaluations, c.evaluations) << c.timeout_ms << " " << c.true_evaluations;
    }
}

TEST_F(KvAutomatedTestHelperTest, StatesAndEventsAndTheirWaits)
{
    helper->StateEntry(StateId::ProjectProcessing, nullptr);
    EXPECT_EQ(KvAutomatedTestHelper::getStateId(), StateId::ProjectProcessing);
    EXPECT_FALSE(helper->waitForState(StateId::DiscLayout, 0, 10));
    EXPECT_TRUE(helper->waitForState(StateId::ProjectProcessing, 50, 10));

    // The idle wait ends at the bound it was given.
    bool idle = true;
    EXPECT_EQ(errorCodeWithin(20s, [&] { idle = helper->waitUntilIdle(30); }), 0);
    EXPECT_FALSE(idle);

    // A state entered on another thread ends the wait.
    std::latch waiting(1);
    std::thread enter([&] {
        waiting.wait();
        helper->StateEntry(StateId::DiscLayout, nullptr);
    });
    EXPECT_EQ(errorCodeWithin(20s, [&] {
                  // Released just before the wait begins: the state may come before or during it,
                  // and both must end it.
                  waiting.count_down();
                  idle = helper->waitUntilIdle(20'000);
              }),
              0);
    enter.join();
    EXPECT_TRUE(idle);

    // Any of two: the one that does not match still costs its step.
    helper->StateExit(StateId::DiscLayout, nullptr);
    EXPECT_EQ(KvAutomatedTestHelper::getEventId(), EventId::Invalid);
    const auto start = std::chrono::steady_clock::now();
    // GrooveProcessing is looked at first and uses up its step of 10 ms before DiscLayout matches.
    // StateExit has left the state id as it was.
    EXPECT_TRUE(helper->waitForAnyState({StateId::GrooveProcessing, StateId::DiscLayout}, 1000, 10));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);
    EXPECT_FALSE(helper->waitForAnyState({StateId::GrooveProcessing, StateId::DiscLayout}, 0, 10));
    EXPECT_FALSE(helper->waitForAnyEvent({EventId::AddSide, EventId::NewProject}, 40, 10));
    // AddSide costs 10 ms, then Invalid matches with time left. Below, two steps of 10 ms fill the
    // limit of 20 exactly.
    EXPECT_TRUE(helper->waitForAnyEvent({EventId::AddSide, EventId::Invalid}, 40, 10));
    // A match found in the pass that uses up the time counts as a time-out.
    EXPECT_FALSE(helper->waitForAnyEvent({EventId::AddSide, EventId::Invalid}, 20, 10));
    EXPECT_TRUE(helper->isStateStable(0));
}

TEST_F(KvAutomatedTestHelperTest, AStateEnteredAndLeftBeforeTheWaitIsStillSeenByItsEntryCount)
{
    // The count is static and goes on over the tests, so it is compared with a reading from
    // before.
    const int before = KvAutomatedTestHelper::getStateEntryCount(StateId::ProjectProcessing);
    // A short stay: entered and left again before anybody looked.
    helper->StateEntry(StateId::ProjectProcessing, nullptr);
    helper->StateEntry(StateId::DiscLayout, nullptr);
    // Sees the current state only, and that is DiscLayout by now.
    EXPECT_FALSE(helper->waitForState(StateId::ProjectProcessing, 50, 10));
    EXPECT_TRUE(helper->waitForStateEntered(StateId::ProjectProcessing, before, 50, 10));
    EXPECT_EQ(KvAutomatedTestHelper::getStateEntryCount(StateId::ProjectProcessing), before + 1);
    // No entry since the newer reading: the wait ends at its bound.
    EXPECT_FALSE(helper->waitForStateEntered(StateId::ProjectProcessing, before + 1, 50, 10));
    // Ids outside the states are not counted.
    helper->StateEntry(StateId::NumElements, nullptr);
    helper->StateEntry(StateId::Invalid, nullptr);
    EXPECT_EQ(KvAutomatedTestHelper::getStateEntryCount(StateId::NumElements), 0);
    EXPECT_EQ(KvAutomatedTestHelper::getStateEntryCount(StateId::Invalid), 0);
}

TEST_F(KvAutomatedTestHelperTest, ProcessedEventsEndOneWaitEachAndALostOneEndsAtItsBound)
{
    helper->eventProcessed(7);
    // The report came before the wait and still ends it; that uses it up, so the second wait for 7
    // runs into its limit.
    EXPECT_EQ(errorCodeWithin(20s, [&] { helper->waitForEventProcessed(7, 1000); }), 0);
    EXPECT_EQ(errorCodeWithin(20s, [&] { helper->waitForEventProcessed(7, 300); }), 451);

    std::latch waiting(1);
    std::thread report([&] {
        waiting.wait();
        helper->eventProcessed(8);
    });
    EXPECT_EQ(errorCodeWithin(20s, [&] {
                  waiting.count_down();
                  helper->waitForEventProcessed(8, 20'000);
              }),
              0);
    report.join();

    // A message that nobody processes (the loop does not run) ends at the bound.
    const int send_id = KV::Messaging::KvMessageHandler::getLastSendIdProcessed() + 1000;
    EXPECT_EQ(errorCodeWithin(20s, [&] { helper->waitForMessagesProcessed(send_id, 300); }), 451);
}

TEST_F(KvAutomatedTestHelperTest, PendingMessagesAreDeliveredBeforeTheWaitEnds)
{
    // -1 means not finished yet; 0 or an error code ends the pumping below. It is atomic because
    // two threads use it.
    auto done = std::make_shared<std::atomic<int>>(-1);
    std::thread waiter([this, done] {
        try
        {
            helper->waitForPendingMessages(20'000);
            *done = 0;
        }
        catch (const KV::ErrorHandling::KvError& error)
        {
            *done = error.getErrorCode();
        }
    });
    // The wait runs on the other thread because this one has to deliver the messages. The 30 s
    // here exceed the 20 s of the wait, so its time-out would arrive as a code.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return done->load() >= 0; }, 30s));
    waiter.join();
    EXPECT_EQ(done->load(), 0);
}

TEST_F(KvAutomatedTestHelperTest, StopRequestEndsEveryWait)
{
    struct Case
    {
        const char* name;
        std::function<void(KvAutomatedTestHelper&)> wait;
    };
    // The condition stays true, and the states, events and ids asked for do not occur here. The
    // stop is what ends these waits, and 450 tells it apart from a time-out.
    const Case cases[] = {
        {"waitWhile", [](KvAutomatedTestHelper& h) { h.waitWhile(KvAutomatedTestHelper::DefaultTimeoutMs, 10, [] { return true; }); }},
        {"waitForEvent", [](KvAutomatedTestHelper& h) { h.waitForEvent(EventId::ClearGroove, KvAutomatedTestHelper::DefaultTimeoutMs, 10); }},
        {"waitForAnyState", [](KvAutomatedTestHelper& h) { h.waitForAnyState({StateId::NumElements}, KvAutomatedTestHelper::DefaultTimeoutMs, 10); }},
        {"waitForEventProcessed", [](KvAutomatedTestHelper& h) { h.waitForEventProcessed(12345); }},
        {"waitForMessagesProcessed", [](KvAutomatedTestHelper& h) { h.waitForMessagesProcessed(1 << 30); }},
        {"isStateStable", [](KvAutomatedTestHelper& h) { h.isStateStable(KvAutomatedTestHelper::DefaultTimeoutMs); }},
    };
    for (const auto& c : cases)
    {
        // The case before left the flag set, which would stop this one at once.
        KvAutomatedTestHelper::setStopTests(false);
        std::latch started(1);
        std::thread stopper([&] {
            started.wait();
            KvAutomatedTestHelper::setStopTests(true);
        });
        EXPECT_EQ(errorCodeWithin(20s, [&] {
                      started.count_down();
                      c.wait(*helper);
                  }),
                  450)
            << c.name;
        stopper.join();
    }
}
