#include "KvProjectHandlingTestEnvironment.h"
#include "Source/Components/AudioThumbnail/KvAudioThumbnailTestSupport.h"
#include "Source/SignalProcessing/Layout/Handler/KvGrooveRunTestSupport.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Support/KvEnvironmentOverride.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

namespace
{
using namespace KV::Test;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvEventGenerateGroove;
using KV::ThreadPool::KvJobGroupId;
using KV::Waveform::KvAudioThumbnail;
using KV::Waveform::KvAudioThumbnailType;

constexpr auto thumbnail_time_out = std::chrono::seconds(30);
constexpr int track_samples = 8192;

// Thumbnail jobs of the waveform section against the actions that change
// the sides, all through the state machine; the test's thread is the
// message thread and asks for thumbnails as the waveform section does.
class KvThumbnailJobsAndSideChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
        ASSERT_TRUE(m_env.waitUntilIdle());
    }

    StateMachineClient::EventPtr addTracks(int side)
    {
        const juce::String name = "input" + juce::String(++m_inputs) + ".wav";
        const juce::File file = m_env.writeInput(name, track_samples, 441.0);
        EXPECT_NE(file, juce::File());
        return std::make_shared<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{file}, side, -1);
    }

    // Two sides with one track each and an analog preview of their own.
    void buildTwoSides()
    {
        ASSERT_TRUE(m_env.run(addTracks(-1)));
        ASSERT_TRUE(m_env.run(std::make_shared<KvEvent<EventId::AddSide>>()));
        ASSERT_TRUE(m_env.run(addTracks(1)));
        const KvMessageThreadLock lock(AccessType::Write, KV_SOURCE_LOCATION);
        for (auto& side : lock.getAccess().getProjectData().getSidesRef())
        {
            auto& preview = side.getPreviewBufferRef();
            preview.setSize(2, track_samples);
            for (int i = 0; i < track_samples; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    preview.setSample(channel, i, static_cast<float>(0.1 * std::sin(0.02 * i + channel)));
        }
    }

    int sideCount()
    {
        const KvMessageThreadLock lock(AccessType::Read, KV_SOURCE_LOCATION);
        return lock.getAccess().getProjectDataConst().getNumSides();
    }

    // Read access as the waveform section takes it: a try on the message thread.
    static std::unique_ptr<KvProjectDataLock> tryRead()
    {
        auto lock = std::make_unique<KvProjectDataLock>(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock->tryLock(AccessType::Read))
            return nullptr;
        return lock;
    }

    std::unique_ptr<KvAudioThumbnail> makeThumbnails(KvRecordingThumbnail::Gate gate)
    {
        auto thumbnails = std::make_unique<KvAudioThumbnail>([this, gate](std::int32_t samples_per_thumbnail_sample) {
            auto thumbnail =
                std::make_shared<KvRecordingThumbnail>(samples_per_thumbnail_sample, m_formats, m_cache, gate);
            m_made.push_back(thumbnail);
            return thumbnail;
        });
        thumbnails->clearAllThumbnails();
        return thumbnails;
    }

    static KV::ThreadPool::KvIThreadPool& pool() { return *InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>(); }

    KvProjectHandlingTestEnvironment m_env;
    juce::AudioFormatManager m_formats;
    juce::AudioThumbnailCache m_cache{8};
    std::vector<std::shared_ptr<KvRecordingThumbnail>> m_made;
    int m_inputs = 0;
};

enum class SideChange
{
    AddSide,
    RemoveSide,
    // Rewrites every side's preview (the pool runs its job: only while locked).
    ClearGroove
};

struct SideChangeCase
{
    const char* name;
    SideChange change;
    // The job reaches the pool only once the action has ended (the pool's
    // message thread is busy meanwhile); else while the action holds its locks.
    bool job_reaches_the_pool_after_the_action;
};

class KvThumbnailJobBeforeSideChangeTest : public KvThumbnailJobsAndSideChangesTest,
                                            public ::testing::WithParamInterface<SideChangeCase>
{
};

// A job asked for on a side just before an action adds a side (the sides
// move), removes it or clears the groove never starts on the sides as they
// were: its functor still comes, its thumbnail stays untouched, and asked
// again it runs on the side as it is now.
TEST_P(KvThumbnailJobBeforeSideChangeTest, NeverStartsOnTheSidesAsTheyWere)
{
    const auto& param = GetParam();
    buildTwoSides();
    const bool add = param.change == SideChange::AddSide;
    const bool clear = param.change == SideChange::ClearGroove;
    m_env.handler().setCurrentSideIndex(param.change == SideChange::RemoveSide ? 1 : 0);
    const auto type = clear ? KvAudioThumbnailType::DetailedPreview : KvAudioThumbnailType::DetailedMaster;
    if (add)
    {
        const KvMessageThreadLock lock(AccessType::Read, KV_SOURCE_LOCATION);
        const auto& sides = lock.getAccess().getProjectDataConst().getSidesRefConst();
        ASSERT_EQ(sides.capacity(), sides.size()) << "adding a side must move the sides for this case";
    }
    StateMachineClient::EventPtr event = std::make_shared<KV::StateMachine::KvEventRemoveSides>(juce::Array<int>{1});
    if (add)
        event = std::make_shared<KvEvent<EventId::AddSide>>();
    else if (clear)
        event = std::make_shared<KvEvent<EventId::ClearGroove>>();

    auto thumbnails = makeThumbnails(KvRecordingThumbnail::Gate::None);
    std::atomic<int> finished{0};
    if (!param.job_reaches_the_pool_after_the_action)
    {
        // The action takes the job lock, then waits for the write lock this
        // thread's read access keeps from it.
        auto lock = tryRead();
        ASSERT_NE(lock, nullptr);
        m_env.post(event);
        ASSERT_TRUE(pumpMessageLoopUntil([] { return KV::ThreadPool::KvThreadPoolJobLock::getRefCounter() >= 1; }));
        thumbnails->generateAsync(lock->getAccess(), type, [&] { ++finished; });
        // The pool has taken the job: refused at once, or held back until the lock goes.
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return finished.load() == 1 || pool().hasDeferredJobs(); }));
    }
    else
    {
        // A finished callback of another job keeps the pool's message thread.
        std::promise<void> hold;
        const auto held = hold.get_future().share();
        std::atomic<bool> holding{false};
        pool().launchJob("Hold the pool thread", [] {}, KvJobGroupId::StandAlone,
                         [held, &holding](KV::ThreadPool::KvJobControlObject&) {
                             holding = true;
                             held.wait_for(std::chrono::seconds(60));
                         });
        ASSERT_TRUE(waitUntil([&] { return holding.load(); }, thumbnail_time_out));
        {
            auto lock = tryRead();
            ASSERT_NE(lock, nullptr);
            thumbnails->generateAsync(lock->getAccess(), type, [&] { ++finished; });
        }
        m_env.post(event);
        const bool idle = m_env.waitUntilIdle();
        hold.set_value();
        ASSERT_TRUE(idle);
    }
    ASSERT_TRUE(m_env.waitUntilIdle());
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return finished.load() == 1; }, thumbnail_time_out));
    EXPECT_EQ(sideCount(), add ? 3 : clear ? 2 : 1);
    ASSERT_EQ(m_made.size(), 1u);
    EXPECT_EQ(m_made[0]->resets(), 0) << "the job started on the sides as they were before the change";
    EXPECT_TRUE(m_made[0]->blocks().empty());
    EXPECT_EQ(thumbnails->getPendingJobCount(), 0u);

    // Asked again, the job runs on the current side (side 0 either way).
    {
        auto lock = tryRead();
        ASSERT_NE(lock, nullptr);
        thumbnails->clearAllThumbnails();
        thumbnails->generateAsync(lock->getAccess(), type, [&] { ++finished; });
    }
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return finished.load() == 2; }, thumbnail_time_out));
    ASSERT_EQ(m_made.size(), 2u);
    EXPECT_EQ(m_made[1]->resets(), 1);
    EXPECT_EQ(m_made[1]->getNumSamplesFinished(), clear ? 0 : track_samples);
}

INSTANTIATE_TEST_SUITE_P(Cases, KvThumbnailJobBeforeSideChangeTest,
                         ::testing::Values(SideChangeCase{"AddSideWhileLocked", SideChange::AddSide, false},
                                           SideChangeCase{"AddSideAfterwards", SideChange::AddSide, true},
                                           SideChangeCase{"RemoveSideWhileLocked", SideChange::RemoveSide, false},
                                           SideChangeCase{"RemoveSideAfterwards", SideChange::RemoveSide, true},
                                           SideChangeCase{"ClearGrooveWhileLocked", SideChange::ClearGroove, false}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Action
{
    NewProject,
    AddTracks,
    AddSide,
    RemoveSide,
    SelectSide,
    GenerateGroove
};

struct ActionCase
{
    const char* name;
    Action action;
};

class KvThumbnailJobsStopBeforeTheWriteLockTest : public KvThumbnailJobsAndSideChangesTest,
                                                  public ::testing::WithParamInterface<ActionCase>
{
protected:
    StateMachineClient::EventPtr makeEvent(Action action)
    {
        switch (action)
        {
        case Action::NewProject:
            return std::make_shared<KvEvent<EventId::NewProject>>();
        case Action::AddTracks:
            return addTracks(0);
        case Action::AddSide:
            return std::make_shared<KvEvent<EventId::AddSide>>();
        case Action::RemoveSide:
            return std::make_shared<KV::StateMachine::KvEventRemoveSides>(juce::Array<int>{1});
        case Action::SelectSide:
            return std::make_shared<KV::StateMachine::KvEventSwitchCurrentSide>(1);
        case Action::GenerateGroove:
            return std::make_shared<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
        }
        return {};
    }
};

// Master and preview thumbnail jobs are running while the message thread
// holds read access; the action (adding files, changing sides, a groove run
// that rewrites every side's preview) stops them first, before it waits for
// the write lock, so none of them reads a side the action changes.
TEST_P(KvThumbnailJobsStopBeforeTheWriteLockTest, RunningJobsAreStoppedFirst)
{
    buildTwoSides();
    auto thumbnails = makeThumbnails(KvRecordingThumbnail::Gate::UntilCancelled);
    std::atomic<int> finished{0};
    auto lock = tryRead();
    ASSERT_NE(lock, nullptr);
    for (const auto type : {KvAudioThumbnailType::DetailedMaster, KvAudioThumbnailType::DetailedPreview})
        thumbnails->generateAsync(lock->getAccess(), type, [&] { ++finished; });
    ASSERT_EQ(m_made.size(), 2u);
    for (const auto& thumbnail : m_made)
        ASSERT_TRUE(thumbnail->waitEntered());

    m_env.post(makeEvent(GetParam().action));
    const bool stopped = pumpMessageLoopUntil([&] { return finished.load() == 2; }, thumbnail_time_out);
    lock.reset();
    EXPECT_TRUE(stopped);
    for (const auto& thumbnail : m_made)
        EXPECT_FALSE(thumbnail->gateTimedOut()) << "a thumbnail job was not stopped before the action waited for the write lock";
    ASSERT_TRUE(m_env.waitUntilIdle(std::chrono::seconds(180)));
    EXPECT_EQ(thumbnails->getPendingJobCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Actions, KvThumbnailJobsStopBeforeTheWriteLockTest,
                         ::testing::Values(ActionCase{"NewProject", Action::NewProject},
                                           ActionCase{"AddTracks", Action::AddTracks}, ActionCase{"AddSide", Action::AddSide},
                                           ActionCase{"RemoveSide", Action::RemoveSide},
                                           ActionCase{"SelectSide", Action::SelectSide},
                                           ActionCase{"GenerateGroove", Action::GenerateGroove}),
                         [](const auto& info) { return std::string(info.param.name); });

// A master thumbnail job is inside its read of side 0's track audio, with no
// lock held, when side 1 is selected: the selection sends side 0's audio out
// of memory only once the job has been stopped, never under the job's read.
TEST_F(KvThumbnailJobsAndSideChangesTest, SelectingAnotherSideStopsTheJobReadingTheAudioItSendsOut)
{
    // Room for a single side: the selection must send the other one out.
    const KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, "1");
    buildTwoSides();
    m_env.handler().setCurrentSideIndex(0);
    auto thumbnails = makeThumbnails(KvRecordingThumbnail::Gate::UntilCancelled);
    std::atomic<int> finished{0};
    {
        auto lock = tryRead();
        ASSERT_NE(lock, nullptr);
        thumbnails->generateAsync(lock->getAccess(), KvAudioThumbnailType::DetailedMaster, [&] { ++finished; });
    }
    ASSERT_EQ(m_made.size(), 1u);
    ASSERT_TRUE(m_made[0]->waitEntered());

    m_env.post(std::make_shared<KV::StateMachine::KvEventSwitchCurrentSide>(1));
    ASSERT_TRUE(m_env.waitUntilIdle());
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return finished.load() == 1; }, thumbnail_time_out));
    EXPECT_FALSE(m_made[0]->gateTimedOut()) << "the selection freed the audio while the job was still reading it";
    EXPECT_EQ(thumbnails->getPendingJobCount(), 0u);

    const KvMessageThreadLock lock(AccessType::Read, KV_SOURCE_LOCATION);
    const auto access = lock.getAccess();
    EXPECT_EQ(access.getCurrentSideIndex(), 1);
    EXPECT_FALSE(access.getProjectDataConst().getSideRefConst(0).getTrackRefConst(0).isAudioInMemory())
        << "the selection must send the left side's audio out for this case";
}

// Groove runs cancelled at chosen points (as soon as the run offers its
// cancel button, once its jobs are in the pool, not at all) while sides are
// added and removed behind them and the waveform keeps asking for all four
// thumbnails of a changing current side: every run and action ends, every
// thumbnail request ends, within the time-outs.
TEST_F(KvThumbnailJobsAndSideChangesTest, CancelledGrooveRunsSideChangesAndThumbnailRequestsAllEnd)
{
    buildTwoSides();
    KvCancelFunctorRecorder cancel_button;
    auto thumbnails = makeThumbnails(KvRecordingThumbnail::Gate::None);
    std::atomic<int> asked{0};
    std::atomic<int> finished{0};
    // Asks anew once the last requests have ended (and read access is free).
    const auto askForThumbnails = [&] {
        if (thumbnails->getPendingJobCount() != 0)
            return;
        auto lock = tryRead();
        if (lock == nullptr)
            return;
        thumbnails->clearAllThumbnails();
        for (const auto type : {KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster,
                                KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview})
        {
            ++asked;
            thumbnails->generateAsync(lock->getAccess(), type, [&] { ++finished; });
        }
    };

    enum class CancelPoint
    {
        AtTheCancelButton,
        OnceJobsAreInThePool,
        Never
    };
    const std::array<CancelPoint, 3> points{CancelPoint::AtTheCancelButton, CancelPoint::OnceJobsAreInThePool,
                                            CancelPoint::Never};
    for (int round = 0; round < 9; ++round)
    {
        const auto point = points[static_cast<std::size_t>(round) % points.size()];
        const std::size_t buttons_before = cancel_button.seen().size();
        m_env.handler().setCurrentSideIndex(sideCount() - 1);
        // Every run lays out, analyses and previews anew.
        m_env.state().addFlag(ProjectStateFlags::GrooveNeedsUpdate | ProjectStateFlags::AnalysisNeedsUpdate
                              | ProjectStateFlags::PreviewNeedsUpdate);
        askForThumbnails();
        m_env.post(std::make_shared<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated));
        // Queued behind the run: a side comes, or the empty one added goes again.
        const int sides = sideCount();
        if (sides == 2)
            m_env.post(std::make_shared<KvEvent<EventId::AddSide>>());
        else
            m_env.post(std::make_shared<KV::StateMachine::KvEventRemoveSides>(juce::Array<int>{sides - 1}));
        askForThumbnails();

        if (point != CancelPoint::Never)
        {
            const auto ended = [&] { return cancel_button.seen().size() > buttons_before + 1; };
            ASSERT_TRUE(pumpMessageLoopUntil(
                [&] {
                    askForThumbnails();
                    if (ended())
                        return true;
                    if (cancel_button.seen().size() <= buttons_before)
                        return false;
                    return point == CancelPoint::AtTheCancelButton || pool().hasJobGroup(KvJobGroupId::GrooveProcessing);
                },
                std::chrono::seconds(60)))
                << "round " << round;
            if (const auto cancel = cancel_button.lastFunctor(); cancel && !ended())
                cancel();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (!m_env.waitUntilIdle(std::chrono::milliseconds(20)))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "round " << round;
            askForThumbnails();
        }
    }
    ASSERT_TRUE(pumpMessageLoopUntil([&] { return finished.load() == asked.load(); }, std::chrono::seconds(60)))
        << finished.load() << " of " << asked.load() << " thumbnail requests ended";
    EXPECT_EQ(thumbnails->getPendingJobCount(), 0u);
    EXPECT_GT(asked.load(), 0);
}
} // namespace
