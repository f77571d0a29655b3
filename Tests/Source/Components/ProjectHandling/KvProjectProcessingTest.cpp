#include "KvProjectHandlingTestEnvironment.h"

#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace KV::Test;
using KV::ProjectHandling::KvEventLoadProject;
using KV::ProjectHandling::KvEventNewProject;
using KV::ProjectHandling::KvEventSaveProject;
using KV::ProjectHandling::KvProjectState;
using KV::Threading::SynchronizationId;

using namespace KV::Test::StateFlags;

// New, load and save as the state machine runs them, on the real stack.
class KvProjectProcessingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
        ASSERT_TRUE(flushMessageLoop());
        m_env.events().clear();
    }

    // Runs everything queued on the message loop so far.
    static bool flushMessageLoop()
    {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([ran] { *ran = true; });
        return pumpMessageLoopUntil([ran] { return ran->load(); });
    }

    bool settle() { return m_env.waitUntilIdle() && flushMessageLoop(); }

    std::shared_ptr<KvEventSaveProject> save(const juce::File& file)
    {
        auto event = std::make_shared<KvEventSaveProject>(file, SynchronizationId::SaveProject);
        m_env.post(event);
        return event;
    }
    std::shared_ptr<KvEventLoadProject> load(const juce::File& file)
    {
        auto event = std::make_shared<KvEventLoadProject>(file, SynchronizationId::LoadProject);
        m_env.post(event);
        return event;
    }
    void newProject() { m_env.post(std::make_shared<KvEventNewProject>()); }

    std::uint32_t flags() { return m_env.state().getFlags(); }
    int sides()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead, KV_SOURCE_LOCATION);
        return lock.getAccess().getProjectDataConst().getNumSides();
    }
    // Per side, the master name and sample count of each track.
    std::vector<std::vector<std::pair<juce::String, int>>> tracks()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead, KV_SOURCE_LOCATION);
        std::vector<std::vector<std::pair<juce::String, int>>> result;
        for (const auto& side : lock.getAccess().getProjectDataConst().getSidesRefConst())
        {
            result.emplace_back();
            for (const auto& track : side.getTracksRefConst())
                result.back().emplace_back(track.getMasterFileName(), track.getSampleCount());
        }
        return result;
    }
    void setUsedCapacity(int side, double value)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        lock.getAccess().getProjectData().getSideRef(side).getMetadataRef().m_used_capacity = value;
    }

    // A saved bundle of two sides: two tracks on A, one on B.
    juce::File makeSavedProject(const juce::String& name = "project.groove")
    {
        m_env.addTrack(0, "master0001", "One", 4410);
        m_env.addTrack(0, "master0002", "Two", 2205);
        m_env.addTrack(1, "master0003", "Three", 1000);
        const juce::File file = m_env.home().getChildFile(name);
        save(file);
        EXPECT_TRUE(settle());
        EXPECT_TRUE(file.existsAsFile());
        return file;
    }

    KvProjectHandlingTestEnvironment m_env;
};

TEST_F(KvProjectProcessingTest, StartUpMakesANewProject)
{
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    EXPECT_EQ(flags(), T | S);
    EXPECT_TRUE(m_env.handler().getProjectFileName().isEmpty());
    const juce::File working = m_env.handler().getWorkingDirectory();
    EXPECT_TRUE(working.isDirectory());
    EXPECT_TRUE(working.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_EQ(m_env.presets().defaultApplied(), 1);
    EXPECT_TRUE(m_env.presets().wasLockHeldWhenApplied());
}

TEST_F(KvProjectProcessingTest, NewProjectReplacesTheProjectAndEndsOnce)
{
    m_env.addTrack(0, "master0001", "One", 4410);
    m_env.addTrack(2, "master0002", "Two", 4410);
    m_env.handler().setCurrentSideIndex(2);
    m_env.state().removeFlag(ProjectStateFlags::IsSaved);
    const juce::File old_working = m_env.handler().getWorkingDirectory();

    newProject();
    ASSERT_TRUE(settle());

    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::NewProject, EventId::ProjectProcessingDidFinish}));
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(tracks(), (std::vector<std::vector<std::pair<juce::String, int>>>{{}}));
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    EXPECT_EQ(flags(), T | S);
    EXPECT_FALSE(old_working.exists());
    EXPECT_TRUE(m_env.handler().getWorkingDirectory().isDirectory());
}

TEST_F(KvProjectProcessingTest, SavedProjectLoadsBackWithItsTracks)
{
    const juce::File file = makeSavedProject();
    EXPECT_EQ(flags(), S);
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), m_env.home());
    EXPECT_EQ(m_env.handler().getProjectFileName(), "project.groove");
    const auto saved_tracks = tracks();

    newProject();
    ASSERT_TRUE(settle());
    ASSERT_EQ(sides(), 1);
    juce::File::getSpecialLocation(juce::File::tempDirectory).setAsCurrentWorkingDirectory();

    m_env.events().clear();
    const auto event = load(file);
    ASSERT_TRUE(settle());

    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::LoadProject, EventId::ProjectProcessingDidFinish}));
    EXPECT_TRUE(event->getSynchronization().isSignalled());
    EXPECT_EQ(tracks(), saved_tracks);
    EXPECT_EQ(flags(), S | Tracks);
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), m_env.home());
    EXPECT_EQ(m_env.handler().getProjectFileName(), "project.groove");
}

TEST_F(KvProjectProcessingTest, OnlyTheFirstSidesUsedCapacityAsksForTheGrooveAfterALoad)
{
    struct Case
    {
        const char* name;
        double side_a;
        double side_b;
        int groove_requests;
    };
    const std::vector<Case> cases{{"not laid out", 0.0, 0.0, 0}, {"first side laid out", 0.4, 0.0, 1},
                                  {"only the second side", 0.0, 0.4, 0}};
    for (const auto& c : cases)
    {
        newProject();
        ASSERT_TRUE(settle()) << c.name;
        m_env.addTrack(0, "master0001", "One", 4410);
        m_env.addTrack(1, "master0002", "Two", 4410);
        setUsedCapacity(0, c.side_a);
        setUsedCapacity(1, c.side_b);
        const juce::File file = m_env.home().getChildFile(juce::String("capacity_") + juce::String(c.groove_requests)
                                                          + juce::String(c.side_b > 0 ? "b" : "a") + ".groove");
        save(file);
        ASSERT_TRUE(settle()) << c.name;

        m_env.events().clear();
        load(file);
        ASSERT_TRUE(settle()) << c.name;
        const auto events = m_env.events().events();
        ASSERT_GE(events.size(), 2u) << c.name;
        EXPECT_EQ(events[1], EventId::ProjectProcessingDidFinish) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), EventId::GenerateGroove), c.groove_requests) << c.name;
        if (c.groove_requests > 0)
        {
            EXPECT_EQ(events[2], EventId::GenerateGroove) << c.name;
        }
    }
}

TEST_F(KvProjectProcessingTest, AFileThatIsNoProjectFallsBackToANewProject)
{
    const juce::File file = m_env.home().getChildFile("broken.groove");
    ASSERT_TRUE(file.replaceWithText("this is not a zip bundle"));
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();

    const auto event = load(file);
    ASSERT_TRUE(settle());

    EXPECT_EQ(m_env.events().events(),
              (std::vector<EventId>{EventId::LoadProject, EventId::ProjectProcessingDidFinish, EventId::NewProject,
                                    EventId::ProjectProcessingDidFinish}));
    EXPECT_TRUE(event->getSynchronization().isSignalled());
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(flags(), T | S);
    EXPECT_TRUE(m_env.handler().getProjectFileName().isEmpty());
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), cwd);
}

TEST_F(KvProjectProcessingTest, AFailingDefaultPresetStillEndsEveryProcessingState)
{
    // A load whose new project fails, and a new project that fails: each ends
    // once, the side index names the one side left, and a later new project works.
    m_env.addTrack(2, "master0001", "One", 4410);
    m_env.handler().setCurrentSideIndex(2);
    m_env.presets().failNextApplications(2);

    load(m_env.home().getChildFile("missing.groove"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.events().events(),
              (std::vector<EventId>{EventId::LoadProject, EventId::ProjectProcessingDidFinish, EventId::NewProject,
                                    EventId::ProjectProcessingDidFinish}));
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    EXPECT_NO_THROW(m_env.handler().getCurrentSideConst());
    EXPECT_EQ(KV::ProjectHandling::KvProjectDataLock::getCurrentAccessType(), KV::ProjectHandling::AccessType::Unknown);

    m_env.events().clear();
    newProject();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::NewProject, EventId::ProjectProcessingDidFinish}));
    EXPECT_EQ(m_env.presets().defaultApplied(), 4);
    EXPECT_EQ(flags(), T | S);
}

TEST_F(KvProjectProcessingTest, AFailedSaveNeverCountsAsSaved)
{
    const juce::File blocker = m_env.home().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file where a folder would be needed"));
    struct Case
    {
        const char* name;
        juce::File target;
    };
    // A folder that cannot be made, and the project's own bundle when there is none yet.
    const std::vector<Case> cases{{"unwritable target", blocker.getChildFile("project.groove")},
                                  {"no bundle to save to", juce::File()}};
    m_env.addTrack(0, "master0001", "One", 4410);
    for (const auto& c : cases)
    {
        m_env.state().removeFlag(ProjectStateFlags::IsSaved);
        const juce::File cwd = juce::File::getCurrentWorkingDirectory();
        m_env.events().clear();

        const auto event = save(c.target);
        ASSERT_TRUE(settle()) << c.name;

        EXPECT_EQ(m_env.events().events(),
                  (std::vector<EventId>{EventId::SaveProject, EventId::ProjectProcessingDidFinish}))
            << c.name;
        EXPECT_TRUE(event->getSynchronization().isSignalled()) << c.name;
        EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::IsSaved)) << c.name;
        EXPECT_TRUE(m_env.state().hasFlags(ProjectStateFlags::IsTemporary)) << c.name;
        EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), cwd) << c.name;
    }
}

TEST_F(KvProjectProcessingTest, FlagsAfterALoadDoNotDependOnWhenTheMessageLoopRuns)
{
    const juce::File file = makeSavedProject();

    for (int round = 0; round < 12; ++round)
    {
        const auto event = std::make_shared<KvEventLoadProject>(file, SynchronizationId::LoadProject);
        // Every other round the message loop stands still from the new
        // project inside the load until the action has set the flags, so the
        // changes announced meanwhile are handled only after it. The state
        // machine needs the loop to reach the action at all, so it is held
        // from within the load.
        const bool hold_loop = round % 2 == 1;
        const auto flags_when_released = std::make_shared<std::atomic<std::uint32_t>>(0);
        // Changes announced while the load runs belong to the project being replaced.
        m_env.presets().setOnApply(
            [event, hold_loop, flags_when_released, &state = m_env.state()]
            {
                if (hold_loop)
                    juce::MessageManager::callAsync(
                        [event, flags_when_released, &state]
                        {
                            if (waitUntil([&event] { return event->getSynchronization().isSignalled(); },
                                          std::chrono::seconds(60)))
                                *flags_when_released = state.getFlags();
                        });
                KV::Messaging::KvMessageHandler::postMessageAsync(new KvProjectState::ProjectMetadataChangedMessage());
                KV::Messaging::KvMessageHandler::postMessageAsync(new KvProjectState::EffectSettingsChangedMessage());
            });

        m_env.post(event);
        ASSERT_TRUE(settle()) << round;
        EXPECT_TRUE(event->getSynchronization().isSignalled()) << round;
        if (hold_loop)
        {
            EXPECT_EQ(flags_when_released->load(), S | Tracks) << round;
        }
        EXPECT_EQ(flags(), S | Tracks) << round;
    }
}

TEST_F(KvProjectProcessingTest, SwitchCurrentSideKeepsTheIndexOnAnExistingSide)
{
    m_env.addTrack(2, "master0001", "One", 100);
    struct Case
    {
        int requested;
        int stored;
    };
    for (const auto& c : std::vector<Case>{{1, 1}, {-1, 0}, {7, 2}, {2, 2}, {-5, 0}})
    {
        m_env.post(std::make_shared<KV::StateMachine::KvEventSwitchCurrentSide>(c.requested));
        ASSERT_TRUE(settle()) << c.requested;
        EXPECT_EQ(m_env.handler().getCurrentSideIndex(), c.stored) << c.requested;
        EXPECT_EQ(m_env.handler().setCurrentSideIndex(c.requested), c.stored) << c.requested;
    }
}
} // namespace
