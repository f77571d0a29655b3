#include "KvGrooveRunTestSupport.h"

#include "Infrastructure/ThreadPool/KvMessagePayloadAddThreadPoolJobNoParams.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Utilities/KvUuid.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace
{
using namespace KV::Test;
using KV::SignalProcessing::KvGrooveProcessingHandler;
using Kind = KvScriptedGrooveSteps::Kind;
using Behaviour = KvScriptedGrooveSteps::Behaviour;

// The engine-side user interaction can be stood in for by a scripted double.
static_assert(!std::is_abstract_v<KvUserInteractionTestDouble>);

class KvGrooveProcessingHandlerTest : public ::testing::Test
{
protected:
    std::shared_ptr<KvScriptedGrooveSteps> makeSteps(std::vector<int> sides)
    {
        return std::make_shared<KvScriptedGrooveSteps>(std::move(sides));
    }

    // Starts a run from another thread, as the state machine does, and
    // pumps the message loop until it has ended once.
    bool runToEnd(KvGrooveProcessingHandler& handler, KvFinishRecorder& finishes,
                  const std::function<void()>& while_running = {})
    {
        {
            KvBoundedThread starter([&] { handler.start(finishes.functor()); });
            if (!pumpMessageLoopUntil([&] { return starter.waitFor(std::chrono::milliseconds(0)); }))
                return false;
        }
        if (while_running)
            while_running();
        return pumpMessageLoopUntil([&] { return finishes.count() >= 1; }, std::chrono::seconds(30));
    }

    // Lets messages already on their way arrive (a second report would be among them).
    void settle() { EXPECT_TRUE(m_env.pool().waitForGroupEnd(KV::ThreadPool::KvJobGroupId::GrooveProcessing, 0)); }

    static void expectOneFinish(const KvFinishRecorder& finishes, FinishState expected)
    {
        const auto seen = finishes.finishes();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].state, expected);
        EXPECT_TRUE(seen[0].lock_free) << "the finish came while the project-data lock was still held";
        EXPECT_TRUE(seen[0].on_message_thread);
    }

    KvGrooveRunTestEnvironment m_env;
};

TEST_F(KvGrooveProcessingHandlerTest, RunsLayoutThenAnalysisAndPreviewForEachSideWithTracksUnderTheWriteLock)
{
    // Three sides, the middle one without tracks.
    auto steps = makeSteps({0, 2});
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes));
    settle();
    expectOneFinish(finishes, FinishState::SuccessfulFinished);

    const auto calls = steps->calls();
    ASSERT_EQ(calls.size(), 6u);
    for (const int side : {0, 2})
    {
        int layout_at = -1;
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            if (calls[i].side != side)
                continue;
            if (calls[i].kind == Kind::Layout)
                layout_at = static_cast<int>(i);
            else
                EXPECT_GE(layout_at, 0) << "analysis or preview of side " << side << " before its layout";
        }
    }
    for (const auto& call : calls)
    {
        EXPECT_NE(call.side, 1);
        EXPECT_TRUE(call.write_access) << "a job ran without the run's write lock";
    }
    EXPECT_EQ(handler.getFinishState(), FinishState::SuccessfulFinished);

    // The cancel button is handed over at the start and taken back at the end.
    const auto settings = m_env.cancelSettings().seen();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_TRUE(settings[0].has_functor && settings[0].show_button);
    EXPECT_FALSE(settings[1].has_functor || settings[1].show_button);
}

// Sides are laid out together only while their estimated memory fits the
// budget, the current side last; each side ends once, after both its
// analysis and its preview.
TEST_F(KvGrooveProcessingHandlerTest, SidesInFlightStayWithinTheMemoryBudgetAndTheCurrentSideGoesLast)
{
    constexpr std::int64_t budget = std::int64_t{5} << 30;
    struct Case
    {
        const char* name;
        std::int64_t bytes_per_side;
        int most_in_flight;
    };
    const Case cases[] = {
        {"a side over half the budget runs alone", budget / 2 + 1, 1},
        {"two sides fit", budget / 2, 2},
        {"one side over the whole budget still runs", budget * 2, 1},
        {"small sides all at once", 1, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto steps = makeSteps({0, 1, 2});
        steps->setCurrentSide(0);
        steps->setBudget(budget);
        for (const int side : {0, 1, 2})
            steps->setRunBytes(side, c.bytes_per_side);
        // The other sides' layouts wait until the sides meant to run with
        // them have begun: a side that ran through and ended before the
        // next one began would hide how many were in flight.
        for (const int side : {1, 2})
            steps->script(Kind::Layout, side, Behaviour::WaitForRelease);
        KvFinishRecorder finishes;
        KvGrooveProcessingHandler handler(steps);

        ASSERT_TRUE(runToEnd(handler, finishes, [&] {
            EXPECT_TRUE(waitUntil([&] { return steps->entered() >= c.most_in_flight; }, std::chrono::seconds(20)));
            steps->release();
        }));
        settle();
        expectOneFinish(finishes, FinishState::SuccessfulFinished);

        // Naive replay of the events: a side is in flight from its layout to its end.
        int in_flight = 0;
        int most = 0;
        std::vector<int> layout_order;
        std::map<int, int> steps_done;
        std::map<int, int> ends;
        for (const auto& event : steps->events())
        {
            if (event.kind == Kind::Layout)
            {
                most = std::max(most, ++in_flight);
                layout_order.push_back(event.side);
            }
            else if (event.kind == Kind::Ended)
            {
                --in_flight;
                EXPECT_EQ(steps_done[event.side], 2) << "side " << event.side << " ended before its analysis and preview";
                ++ends[event.side];
            }
            else if (event.kind == Kind::Analysis || event.kind == Kind::Preview)
                ++steps_done[event.side];
        }
        EXPECT_EQ(most, c.most_in_flight);
        ASSERT_EQ(layout_order.size(), 3u);
        // Sides started together may begin in any order.
        if (c.most_in_flight < 3)
        {
            EXPECT_EQ(layout_order.back(), 0);
        }
        EXPECT_EQ(ends, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
    }
}

// The run does what its plan says with the steps' memory figures: sides leave
// before the layout they make room for, on the thread that starts the run or
// on a job thread (never the pool's own), and a side that stays writes its
// data file when not all sides fit the budget. Sides 0 (current) and 1, each
// run 4 at its peak and 3 after; side 0 holds `current_before` at the start.
TEST_F(KvGrooveProcessingHandlerTest, SidesLeaveAndKeepTheirFilesAsThePlanSays)
{
    using Order = std::vector<std::pair<Kind, int>>;
    struct Case
    {
        const char* name;
        std::int64_t budget;
        std::int64_t current_before;
        Order order; // Layout, Ended, Leave and Copy events
    };
    const Case cases[] = {
        // 4 + 4 fit: together, nothing leaves, no file is written.
        {"AllFit", 10, 1, {{Kind::Layout, 0}, {Kind::Layout, 1}, {Kind::Ended, 0}, {Kind::Ended, 1}}},
        // 1 + 4 fit, 4 + 4 do not; after side 1 (3 + 4) it leaves for side 0,
        // which stays with its file written.
        {"OneAfterTheOther",
         6,
         1,
         {{Kind::Layout, 1}, {Kind::Ended, 1}, {Kind::Leave, 1}, {Kind::Layout, 0}, {Kind::Ended, 0}, {Kind::Copy, 0}}},
        // 3 + 4 do not fit: the current side's earlier result leaves at the start.
        {"TheWaitingCurrentSideLeavesAtTheStart",
         6,
         3,
         {{Kind::Leave, 0},
          {Kind::Layout, 1},
          {Kind::Ended, 1},
          {Kind::Leave, 1},
          {Kind::Layout, 0},
          {Kind::Ended, 0},
          {Kind::Copy, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto steps = makeSteps({0, 1});
        steps->setCurrentSide(0);
        steps->setBudget(c.budget);
        steps->setSideMemory({0, c.current_before, 3, 1, true});
        for (const int side : {0, 1})
        {
            steps->setRunBytes(side, 4);
            steps->setBytesAfter(side, 3);
        }
        KvFinishRecorder finishes;
        KvGrooveProcessingHandler handler(steps);
        std::thread::id starter_thread;
        {
            KvBoundedThread starter([&] {
                starter_thread = std::this_thread::get_id();
                handler.start(finishes.functor());
            });
            ASSERT_TRUE(pumpMessageLoopUntil([&] { return starter.waitFor(std::chrono::milliseconds(0)); }));
        }
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return finishes.count() >= 1; }, std::chrono::seconds(30)));
        settle();
        expectOneFinish(finishes, FinishState::SuccessfulFinished);

        Order order;
        std::set<std::thread::id> job_threads;
        for (const auto& event : steps->events())
            if (event.kind == Kind::Layout || event.kind == Kind::Analysis || event.kind == Kind::Preview)
                job_threads.insert(event.thread);
        for (const auto& event : steps->events())
        {
            if (event.kind == Kind::Analysis || event.kind == Kind::Preview)
                continue;
            order.emplace_back(event.kind, event.side);
            if (event.kind == Kind::Leave || event.kind == Kind::Copy)
            {
                EXPECT_TRUE(event.thread == starter_thread || job_threads.count(event.thread) > 0)
                    << "side " << event.side << " written or freed off the starting and job threads";
            }
        }
        if (c.budget >= 8)
        {
            // Together: the two sides' layouts and ends come in any order.
            std::sort(order.begin(), order.end());
        }
        EXPECT_EQ(order, c.order);
    }
}

// A side whose step failed or was stopped does not end: it neither leaves
// nor writes its file.
TEST_F(KvGrooveProcessingHandlerTest, ASideWhoseStepFailedDoesNotEnd)
{
    auto steps = makeSteps({0, 1});
    steps->setCurrentSide(1);
    steps->script(Kind::Preview, 0, Behaviour::Throw);
    const KV::Util::KvTemporaryAssertionModeChanger quiet(KV::Util::KvAssertionControl::AssertionMode::AssertionsEnabled);
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes));
    settle();
    expectOneFinish(finishes, FinishState::ErrorOccurred);
    for (const auto kind : {Kind::Ended, Kind::Leave, Kind::Copy})
        for (const int side : steps->sidesOf(kind))
            EXPECT_NE(side, 0);
}

struct OutcomeCase
{
    const char* name;
    std::vector<std::tuple<Kind, int, Behaviour>> script;
    bool user_cancel; // the cancel button is pressed once both layouts run
    FinishState expected;
    bool analysis_or_preview_may_run;
};

class KvGrooveRunOutcomeTest : public KvGrooveProcessingHandlerTest, public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(KvGrooveRunOutcomeTest, EndsOnceWithTheStateOfTheRun)
{
    const auto& param = GetParam();
    auto steps = makeSteps({0, 1});
    for (const auto& [kind, side, behaviour] : param.script)
        steps->script(kind, side, behaviour);
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes,
                         [&]
                         {
                             if (!param.user_cancel)
                                 return;
                             ASSERT_TRUE(pumpMessageLoopUntil([&] { return steps->entered() >= 2; }));
                             handler.grooveProcessingCancelledCallback();
                         }));
    settle();
    expectOneFinish(finishes, param.expected);
    if (!param.analysis_or_preview_may_run)
    {
        EXPECT_EQ(steps->count(Kind::Analysis), 0);
        EXPECT_EQ(steps->count(Kind::Preview), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, KvGrooveRunOutcomeTest,
    ::testing::Values(
        OutcomeCase{"CancelWhileLayoutsRun",
                    {{Kind::Layout, 0, Behaviour::WaitForCancel}, {Kind::Layout, 1, Behaviour::WaitForCancel}},
                    true, FinishState::Cancelled, false},
        OutcomeCase{"LayoutErrorCancelsTheOtherSide",
                    {{Kind::Layout, 0, Behaviour::WaitForCancel}, {Kind::Layout, 1, Behaviour::Throw}},
                    false, FinishState::ErrorOccurred, false},
        OutcomeCase{"ErrorAfterUserCancelWins",
                    {{Kind::Layout, 0, Behaviour::CancelThenThrow}, {Kind::Layout, 1, Behaviour::WaitForCancel}},
                    true, FinishState::ErrorOccurred, false},
        OutcomeCase{"AnalysisError", {{Kind::Analysis, 1, Behaviour::Throw}}, false, FinishState::ErrorOccurred, true},
        OutcomeCase{"PreviewError", {{Kind::Preview, 0, Behaviour::Throw}}, false, FinishState::ErrorOccurred, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SkipCase
{
    const char* name;
    std::uint32_t flags;
    bool layout;
    bool analysis;
    bool preview;
};

class KvGrooveRunSkipTest : public KvGrooveProcessingHandlerTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(KvGrooveRunSkipTest, AJobRunsWithoutItsDataOrWhenItNeedsAnUpdate)
{
    const auto& param = GetParam();
    m_env.state().setWord(param.flags);
    auto steps = makeSteps({0});
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes));
    expectOneFinish(finishes, FinishState::SuccessfulFinished);
    EXPECT_EQ(steps->count(Kind::Layout), param.layout ? 1 : 0);
    EXPECT_EQ(steps->count(Kind::Analysis), param.analysis ? 1 : 0);
    EXPECT_EQ(steps->count(Kind::Preview), param.preview ? 1 : 0);
}

constexpr std::uint32_t G = ProjectStateFlags::HasGrooveData, A = ProjectStateFlags::HasAnalysisData,
                        P = ProjectStateFlags::HasPreviewData, GU = ProjectStateFlags::GrooveNeedsUpdate,
                        AU = ProjectStateFlags::AnalysisNeedsUpdate, PU = ProjectStateFlags::PreviewNeedsUpdate;

INSTANTIATE_TEST_SUITE_P(
    Flags, KvGrooveRunSkipTest,
    ::testing::Values(SkipCase{"NoData", 0, true, true, true},
                      SkipCase{"UpdatesWithoutData", GU | AU | PU, true, true, true},
                      SkipCase{"AllCurrent", G | A | P, false, false, false},
                      SkipCase{"GrooveCurrentOnly", G, false, true, true},
                      SkipCase{"GrooveNeedsUpdate", G | A | P | GU, true, false, false},
                      SkipCase{"PreviewNeedsUpdate", G | A | P | PU, false, false, true},
                      SkipCase{"AnalysisNeedsUpdate", G | A | P | AU, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvGrooveProcessingHandlerTest, ARunWithoutTracksEndsAtOnceAndFreesTheLock)
{
    auto steps = makeSteps({});
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes));
    expectOneFinish(finishes, FinishState::SuccessfulFinished);
    EXPECT_TRUE(steps->calls().empty());
    EXPECT_FALSE(handler.isRunning());

    // The handler is ready for the next run.
    auto more = makeSteps({0});
    KvFinishRecorder second;
    KvGrooveProcessingHandler next(more);
    ASSERT_TRUE(runToEnd(next, second));
    expectOneFinish(second, FinishState::SuccessfulFinished);
}

// Settings the layout cannot work with: one check for the whole run, no job,
// the end reported once without the lock; a project without tracks is not checked.
TEST_F(KvGrooveProcessingHandlerTest, RefusedSettingsEndTheRunBeforeAnyJob)
{
    auto steps = makeSteps({0, 1, 2});
    steps->refuseSettings();
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes));
    settle();
    expectOneFinish(finishes, FinishState::ErrorOccurred);
    EXPECT_EQ(steps->settingsChecks(), 1);
    EXPECT_TRUE(steps->calls().empty());
    EXPECT_TRUE(steps->events().empty());
    EXPECT_FALSE(handler.isRunning());

    auto empty = makeSteps({});
    empty->refuseSettings();
    KvFinishRecorder second;
    KvGrooveProcessingHandler next(empty);
    ASSERT_TRUE(runToEnd(next, second));
    expectOneFinish(second, FinishState::SuccessfulFinished);
    EXPECT_EQ(empty->settingsChecks(), 0);
}

TEST_F(KvGrooveProcessingHandlerTest, AFailingSideListReleasesTheLockAndThrowsToTheCaller)
{
    auto steps = makeSteps({0});
    steps->failSideList();
    KvGrooveProcessingHandler handler(steps);
    KvFinishRecorder finishes;

    bool thrown = false;
    {
        KvBoundedThread starter([&] {
            try
            {
                handler.start(finishes.functor());
            }
            catch (const std::runtime_error&)
            {
                thrown = true;
            }
        });
    }
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(handler.isRunning());
    EXPECT_EQ(KV::ProjectHandling::KvProjectDataLock::getCurrentAccessType(), KV::ProjectHandling::AccessType::Unknown);
}

TEST_F(KvGrooveProcessingHandlerTest, ReportsOfOtherGroupsOrLaterReportsChangeNothing)
{
    using KV::ThreadPool::KvJobGroupId;
    auto steps = makeSteps({0});
    steps->script(Kind::Layout, 0, Behaviour::WaitForCancel);
    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(steps);

    ASSERT_TRUE(runToEnd(handler, finishes,
                         [&]
                         {
                             ASSERT_TRUE(pumpMessageLoopUntil([&] { return steps->entered() >= 1; }));
                             // Another group's end while the run is going.
                             KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageAllThreadPoolGroupJobsFinished(
                                 KvJobGroupId::SaveProjectBundle, true, std::vector<KV::Util::KvUuid>{}));
                             pumpMessageLoopFor(std::chrono::milliseconds(20));
                             EXPECT_EQ(finishes.count(), 0u);
                             EXPECT_TRUE(handler.isRunning());
                             handler.grooveProcessingCancelledCallback();
                         }));
    settle();
    expectOneFinish(finishes, FinishState::Cancelled);

    // A second end report of the run's group is only logged.
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageAllThreadPoolGroupJobsFinished(
        KvJobGroupId::GrooveProcessing, false, std::vector<KV::Util::KvUuid>{}));
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return m_env.pool().messages().count(44) >= 3; }));
    EXPECT_EQ(finishes.count(), 1u);
    EXPECT_EQ(handler.getFinishState(), FinishState::Cancelled);
}

TEST_F(KvGrooveProcessingHandlerTest, StartingWhileARunIsActiveIsRefused)
{
    auto steps = makeSteps({0});
    steps->script(Kind::Layout, 0, Behaviour::WaitForCancel);
    KvFinishRecorder finishes;
    KvFinishRecorder refused;
    KvGrooveProcessingHandler handler(steps);
    const KV::Util::KvTemporaryAssertionModeChanger quiet(KV::Util::KvAssertionControl::AssertionMode::AssertionsEnabled);

    ASSERT_TRUE(runToEnd(handler, finishes,
                         [&]
                         {
                             ASSERT_TRUE(pumpMessageLoopUntil([&] { return steps->entered() >= 1; }));
                             KV::Test::failingCheck("started while a run is active", [&] {
                                 EXPECT_THROW(handler.start(refused.functor()), std::logic_error);
                             });
                             handler.grooveProcessingCancelledCallback();
                         }));
    settle();
    expectOneFinish(finishes, FinishState::Cancelled);
    EXPECT_EQ(refused.count(), 0u);
}

TEST_F(KvGrooveProcessingHandlerTest, DestroyingTheHandlerDuringARunReleasesTheLockAndReportsTheEnd)
{
    auto steps = makeSteps({0, 1});
    steps->script(Kind::Layout, 0, Behaviour::WaitForCancel);
    steps->script(Kind::Layout, 1, Behaviour::WaitForCancel);
    KvFinishRecorder finishes;
    auto handler = std::make_unique<KvGrooveProcessingHandler>(steps);
    {
        KvBoundedThread starter([&] { handler->start(finishes.functor()); });
    }
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return steps->entered() >= 2; }));

    handler.reset();
    const auto seen = finishes.finishes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].state, FinishState::Cancelled);
    EXPECT_TRUE(seen[0].lock_free);
    EXPECT_TRUE(m_env.pool().waitForGroupEnd(KV::ThreadPool::KvJobGroupId::GrooveProcessing));
    EXPECT_EQ(finishes.count(), 1u);
}

// The end of a run without tracks is reported with no lock of the handler
// held: its finish functor starts the next run, whose first layout enters
// the handler while the functor is still running.
TEST_F(KvGrooveProcessingHandlerTest, TheEndOfARunWithoutJobsIsReportedWithoutTheHandlersLock)
{
    auto steps = makeSteps({});
    steps->script(Kind::Layout, 0, Behaviour::WaitForCancel);
    KvGrooveProcessingHandler handler(steps);
    KvFinishRecorder second;
    std::atomic<bool> first_reported{false};
    std::atomic<bool> next_job_entered{false};
    const auto first = [&](FinishState) {
        steps->setSides({0});
        handler.start(second.functor());
        next_job_entered = waitUntil([&] { return steps->entered() >= 1; }, std::chrono::seconds(10));
        first_reported = true;
    };
    {
        KvBoundedThread starter([&] { handler.start(first); });
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return starter.waitFor(std::chrono::milliseconds(0)); }));
    }
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return first_reported.load(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(next_job_entered.load()) << "a job could not enter the handler while the end was reported";

    handler.grooveProcessingCancelledCallback();
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return second.count() >= 1; }, std::chrono::seconds(30)));
    settle();
    expectOneFinish(second, FinishState::Cancelled);
}

// A job that never sees the stop (the pool's messages no longer flow at
// shut-down) holds the destructor only for its bound: it returns while the
// job is still inside, with the end reported and the lock released.
TEST_F(KvGrooveProcessingHandlerTest, DestroyingTheHandlerWaitsForAStuckJobOnlyForItsBound)
{
    auto steps = makeSteps({0});
    steps->script(Kind::Layout, 0, Behaviour::WaitForRelease);
    KvFinishRecorder finishes;
    // The storage outlives the destructor: the stuck job still returns through it.
    std::optional<KvGrooveProcessingHandler> handler(std::in_place, steps, std::chrono::milliseconds(300));
    {
        KvBoundedThread starter([&] { handler->start(finishes.functor()); });
    }
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return steps->entered() >= 1; }));

    bool returned = false;
    bool job_still_inside = false;
    {
        KvBoundedThread destroyer([&] { handler.reset(); });
        returned = destroyer.waitFor(std::chrono::seconds(10));
        job_still_inside = steps->calls().empty();
        steps->release();
    }
    EXPECT_TRUE(returned) << "the destructor waited for the stuck job without bound";
    EXPECT_TRUE(job_still_inside);
    const auto seen = finishes.finishes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].state, FinishState::Cancelled);
    EXPECT_TRUE(seen[0].lock_free);
    EXPECT_TRUE(m_env.pool().waitForGroupEnd(KV::ThreadPool::KvJobGroupId::GrooveProcessing));
}

TEST_F(KvGrooveProcessingHandlerTest, CancelAtRandomMomentsEndsEveryRunExactlyOnce)
{
    // The cancel comes after a random number of steps has begun (0: while
    // the jobs are still being requested); each run ends exactly once, after
    // the lock has been released.
    std::mt19937 random(20261213);
    for (int run = 0; run < 12; ++run)
    {
        auto steps = makeSteps({0, 1, 2});
        KvFinishRecorder finishes;
        KvGrooveProcessingHandler handler(steps);
        const int cancel_after = std::uniform_int_distribution<int>(0, 9)(random);

        std::atomic<bool> started{false};
        KvBoundedThread starter([&] {
            handler.start(finishes.functor());
            started = true;
        });
        if (cancel_after == 0)
            handler.grooveProcessingCancelledCallback();
        else
            pumpMessageLoopUntil([&] { return steps->entered() >= cancel_after || finishes.count() > 0; });
        handler.grooveProcessingCancelledCallback();
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return finishes.count() >= 1 && started.load(); }, std::chrono::seconds(30)));
        ASSERT_TRUE(starter.waitFor(std::chrono::seconds(10)));
        settle();

        const auto seen = finishes.finishes();
        ASSERT_EQ(seen.size(), 1u) << "run " << run;
        EXPECT_TRUE(seen[0].lock_free);
        EXPECT_TRUE(seen[0].state == FinishState::Cancelled || seen[0].state == FinishState::SuccessfulFinished);
        for (const auto& call : steps->calls())
            EXPECT_TRUE(call.write_access);
        if (seen[0].state == FinishState::SuccessfulFinished)
        {
            EXPECT_EQ(steps->calls().size(), 9u);
        }
    }
}
} // namespace

namespace
{
// A preview thumbnail job reads a side's preview buffer, which a run
// replaces: a run started directly (not only through the project handler)
// stops such a job and waits for its end before it takes the write lock.
TEST_F(KvGrooveProcessingHandlerTest, AStartedRunEndsRunningThumbnailJobsBeforeItTakesTheLock)
{
    using KV::ThreadPool::KvJobControlObject;
    using KV::ThreadPool::KvJobGroupId;
    std::atomic<bool> reading{false};
    std::atomic<bool> reader_ended{false};
    const KV::Util::KvUuid job_id;
    KV::ThreadPool::postThreadPoolMessage(KV::ThreadPool::KvTPMessageAddJobNoParam::create(
        KV::ThreadPool::KvMessagePayloadAddThreadPoolJobNoParams(
            "Preview reader", job_id, KvJobGroupId::PreviewThumbnailGeneration,
            [&](KvJobControlObject& control)
            {
                reading = true;
                // Reads until it is told to stop (bounded, so nothing hangs).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!control.m_cancelled.load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                reader_ended = true;
            },
            [](KvJobControlObject&) {})));
    KV::ThreadPool::postStartThreadPoolJob(job_id);
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return reading.load(); }));

    KvFinishRecorder finishes;
    KvGrooveProcessingHandler handler(makeSteps({}));
    std::atomic<bool> ended_before_lock{false};
    {
        KvBoundedThread starter(
            [&]
            {
                handler.start(finishes.functor());
                ended_before_lock = reader_ended.load();
            });
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return starter.waitFor(std::chrono::milliseconds(0)); }));
    }
    EXPECT_TRUE(ended_before_lock.load()) << "the run took the lock while a thumbnail job still read the side";
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return finishes.count() >= 1; }));
    expectOneFinish(finishes, FinishState::SuccessfulFinished);
    EXPECT_TRUE(m_env.pool().waitForGroupEnd(KvJobGroupId::PreviewThumbnailGeneration, 0));
}
} // namespace
