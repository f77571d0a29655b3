#include "Support/KvEnvironmentOverride.h"
#include "Support/KvGrooveComparison.h"
#include "Support/KvTestSupport.h"
#include "KvGrooveRunTestSupport.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "Components/ProjectHandling/KvIStateMachineActions.h"
#include "SignalProcessing/Layout/Handler/KvGrooveProcessingSteps.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"
#include "Source/Infrastructure/Common/KvSafeFileWriterTestSupport.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace
{
using namespace KV::Test;
using KV::SignalProcessing::KvGrooveProcessingHandler;
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvEventGenerateGroove;
using KV::StateMachine::KvPoster;
using EventId = StateMachineClient::EventId;

// The project handling's part of a groove run, as the state machine calls it:
// GenerateGroove starts the handler; its finish sets the project state and
// posts the event that leaves the processing state.
class KvGrooveRunActions : public KV::ProjectHandling::KvIStateMachineActions
{
public:
    explicit KvGrooveRunActions(KvProjectStateTestDouble& state,
                                KV::SignalProcessing::KvIGrooveProcessingSteps::Ptr steps =
                                    std::make_shared<KV::SignalProcessing::KvGrooveProcessingSteps>())
        : m_state(state), m_handler(std::move(steps))
    {
        InterfaceManager().getInterface<KV::StateMachine::KvIStateMachineClientRegistration>()->registerClient(this);
    }

    void handleEventGenerateGroove(KvEventGenerateGroove::SharedPtr) override
    {
        m_handler.start(
            [this](FinishState state)
            {
                if (state == FinishState::SuccessfulFinished)
                {
                    m_state.removeFlag(ProjectStateFlags::IsSaved);
                    for (const auto flag : {ProjectStateFlags::HasGrooveData, ProjectStateFlags::HasAnalysisData,
                                            ProjectStateFlags::HasPreviewData})
                        m_state.addFlag(flag);
                    for (const auto flag : {ProjectStateFlags::GrooveNeedsUpdate, ProjectStateFlags::AnalysisNeedsUpdate,
                                            ProjectStateFlags::PreviewNeedsUpdate})
                        m_state.removeFlag(flag);
                    KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidFinish>>();
                }
                else
                    KvPoster::postEventAsync<KvEvent<EventId::CancelGrooveProcessing>>();
                m_finishes.functor()(state);
            });
    }
    void handleEventCancelGrooveProcessing(KvEvent<EventId::CancelGrooveProcessing>::SharedPtr) override
    {
        KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidCancel>>();
    }

    void handleEventSwitchCurrentSide(KV::StateMachine::KvEventSwitchCurrentSide::SharedPtr) override {}
    void handleEventAddTracks(KV::StateMachine::KvEventAddTracks::SharedPtr) override {}
    void handleEventAddSide(KvEvent<EventId::AddSide>::SharedPtr) override {}
    void handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr) override {}
    void handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr) override {}
    void handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr) override {}
    void handleEventNewProject(KvEvent<EventId::NewProject>::SharedPtr) override {}
    void handleEventLoadProject(KV::StateMachine::KvEventProjectProcessing<EventId::LoadProject>::SharedPtr) override {}
    void handleEventSaveProject(KV::StateMachine::KvEventProjectProcessing<EventId::SaveProject>::SharedPtr) override {}
    void handleEventClearGroove(KvEvent<EventId::ClearGroove>::SharedPtr) override {}

    KvFinishRecorder& finishes() { return m_finishes; }

private:
    KvProjectStateTestDouble& m_state;
    KvFinishRecorder m_finishes;
    KvGrooveProcessingHandler m_handler;
};

// The real steps; once a side is watched, each layout of another side notes
// whether the watched side's groove and preview were in memory then. They
// note too, in order, when each layout began and each analysis and preview
// ended.
class KvWatchingSteps : public KV::SignalProcessing::KvGrooveProcessingSteps
{
public:
    enum class Moment
    {
        LayoutBegun,
        AnalysisEnded,
        PreviewEnded
    };

    explicit KvWatchingSteps(const KV::Data::KvProjectData& project) : m_project(project) {}

    void watch(int side) { m_watched = side; }
    // Every side counts as taking the whole memory budget, as a 20-minute
    // 96 kHz side nearly does: the sides are laid out one at a time, in the
    // run's order.
    void countSidesAsLong() { m_long_sides = true; }
    // Each layout waits (bounded) until this many layouts have begun.
    void holdLayoutsUntilBegun(int layouts) { m_hold_until = layouts; }
    // A failing layout waits (bounded) until this many have failed, so that
    // all their errors are raised before the run handles the first.
    void holdFailuresUntil(int layouts) { m_hold_failures = layouts; }

    std::int64_t estimateRunBytes(int side) override
    {
        return m_long_sides.load() ? getMemoryBudget() : KvGrooveProcessingSteps::estimateRunBytes(side);
    }

    void layoutSide(int side, KV::ThreadPool::KvJobControlObject& control) override
    {
        const int watched = m_watched.load();
        {
            std::lock_guard lock(m_mutex);
            if (watched >= 0 && side != watched)
                m_in_memory.push_back(m_project.getSideRefConst(watched).isGrooveDataInMemory());
            const auto& tracks = m_project.getSideRefConst(side).getTracksRefConst();
            m_audio_in_memory[side] = std::all_of(tracks.begin(), tracks.end(),
                                                  [](const auto& track) { return track.isAudioInMemory(); });
            m_moments.emplace_back(Moment::LayoutBegun, side);
        }
        ++m_layouts_begun;
        if (const int hold = m_hold_until.load(); hold > 0)
            m_layouts_met = waitUntil([this, hold] { return m_layouts_begun.load() >= hold; }, std::chrono::seconds(20))
                            && m_layouts_met.load();
        try
        {
            KvGrooveProcessingSteps::layoutSide(side, control);
        }
        catch (...)
        {
            ++m_layouts_failed;
            if (const int hold = m_hold_failures.load(); hold > 0)
                waitUntil([this, hold] { return m_layouts_failed.load() >= hold; }, std::chrono::seconds(20));
            throw;
        }
    }
    void analyseSide(int side, KV::ThreadPool::KvJobControlObject& control) override
    {
        KvGrooveProcessingSteps::analyseSide(side, control);
        note(Moment::AnalysisEnded, side);
    }
    void previewSide(int side, KV::ThreadPool::KvJobControlObject& control) override
    {
        KvGrooveProcessingSteps::previewSide(side, control);
        note(Moment::PreviewEnded, side);
    }

    std::vector<bool> inMemoryAtOtherLayouts() const
    {
        std::lock_guard lock(m_mutex);
        return m_in_memory;
    }
    // Per side laid out, whether all its tracks' audio was in memory as its layout began.
    std::map<int, bool> audioInMemoryAtLayout() const
    {
        std::lock_guard lock(m_mutex);
        return m_audio_in_memory;
    }
    std::vector<std::pair<Moment, int>> moments() const
    {
        std::lock_guard lock(m_mutex);
        return m_moments;
    }
    // Every held layout saw the others begin.
    bool layoutsMet() const { return m_layouts_met.load(); }

private:
    void note(Moment moment, int side)
    {
        std::lock_guard lock(m_mutex);
        m_moments.emplace_back(moment, side);
    }

    const KV::Data::KvProjectData& m_project;
    std::atomic<int> m_watched{-1};
    std::atomic<bool> m_long_sides{false};
    std::atomic<int> m_hold_until{0};
    std::atomic<int> m_layouts_begun{0};
    std::atomic<bool> m_layouts_met{true};
    std::atomic<int> m_hold_failures{0};
    std::atomic<int> m_layouts_failed{0};
    mutable std::mutex m_mutex;
    std::vector<bool> m_in_memory;
    std::map<int, bool> m_audio_in_memory;
    std::vector<std::pair<Moment, int>> m_moments;
};

// Whether each layout began only after the analysis and preview of every
// side laid out before it had ended.
bool laidOutOneAfterTheOther(const std::vector<std::pair<KvWatchingSteps::Moment, int>>& moments)
{
    std::map<int, int> ended;
    std::vector<int> begun;
    for (const auto& [moment, side] : moments)
    {
        if (moment != KvWatchingSteps::Moment::LayoutBegun)
        {
            ++ended[side];
            continue;
        }
        for (const int before : begun)
            if (ended[before] < 2)
                return false;
        begun.push_back(side);
    }
    return true;
}

// The application as far as a groove run reaches: messaging, configuration,
// texts, change notification, the project state, the thread pool, the state
// machine and a project handler with a generated project.
class KvGrooveRunEndToEndTest : public ::testing::Test
{
protected:
    static constexpr double sample_rate = 44100.0;

    void SetUp() override
    {
        // The error records of a failing run reach no window here.
        KV::Messaging::KvMessageHandler::setFlags(1);
        KV::StateMachine::KvPoster::m_last_async_event_sent_id = -1;
        KV::StateMachine::KvPoster::m_last_sync_event_sent_id = -1;
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        m_dispatcher.create();
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate));
        m_pool.create();
        m_machine.create();
        m_steps = std::make_shared<KvWatchingSteps>(m_project_handler->getProjectDataConst());
        m_actions = std::make_unique<KvGrooveRunActions>(m_state, m_steps);
        machine().initialise();
        auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
        ASSERT_TRUE(pumpMessageLoopUntil([pool] { return !pool->hasJobGroup(KV::ThreadPool::KvJobGroupId::StandAlone); }));
    }

    void TearDown() override
    {
        waitUntilBackInDiscLayout();
        m_machine.destroy();
        m_actions.reset();
        m_pool.destroy();
        KV::ErrorHandling::KvErrorHandler::clearErrors(KV_SOURCE_LOCATION,
                                                        KV::ErrorHandling::KvErrorHandler::ClearingStrategy::All,
                                                        KV::ErrorHandling::KvError());
        // The records go before the dispatcher they report to.
        m_project_handler.reset();
        m_dispatcher.destroy();
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        KV::Messaging::KvMessageHandler::setFlags(0);
    }

    KV::StateMachine::KvStateMachine& machine()
    {
        return *dynamic_cast<KV::StateMachine::KvStateMachine*>(
            InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>());
    }

    bool waitUntilBackInDiscLayout()
    {
        return pumpMessageLoopUntil(
            [this]
            {
                return !machine().hasPendingEvents(true)
                       && machine().getCurrentState() == StateMachineClient::StateId::DiscLayout;
            },
            std::chrono::seconds(60));
    }

    // Per side, whether groove, preview and tracks' audio are all in memory.
    std::vector<bool> sidesInMemory()
    {
        std::vector<bool> in_memory;
        KV::Test::runOnWorker([&] {
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                        KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
            for (const auto& side : m_project_handler->getProjectDataConst().getSidesRefConst())
                in_memory.push_back(side.isDataInMemory());
            lock.unlock(KV::ProjectHandling::AccessType::Read);
        });
        return in_memory;
    }

    // Two sides of short generated programme: a quiet tone mix per track.
    void buildTwoSideProject() { buildProject({{22050, 11025}, {33075}}); }

    // One side per entry, one track per length.
    void buildProject(const std::vector<std::vector<int>>& lengths)
    {
        auto& project = m_project_handler->getProjectData();
        project.reset();
        for (std::size_t s = 0; s < lengths.size(); ++s)
        {
            auto& side = s == 0 ? project.getSideRef(0) : project.addSide();
            for (const int length : lengths[s])
            {
                const juce::String number(++m_tracks);
                juce::AudioBuffer<float> audio(2, length);
                for (int i = 0; i < length; ++i)
                {
                    const double t = i / sample_rate;
                    audio.setSample(0, i, static_cast<float>(0.05 * std::sin(2 * M_PI * 440.0 * t)));
                    audio.setSample(1, i, static_cast<float>(0.05 * std::sin(2 * M_PI * 660.0 * t + 0.3 * m_tracks)));
                }
                // A 32-bit float master file in the working folder, as adding a file leaves it.
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
                    m_project_handler->getFile("master-" + number).createOutputStream().release(), sample_rate, 2, 32,
                    {}, 0));
                ASSERT_TRUE(writer != nullptr && writer->writeFromAudioSampleBuffer(audio, 0, length));
                writer.reset();
                KV::Data::KvTrack track("master-" + number, "Track " + number, 0, length);
                track.readMasterFile();
                side.addTrack(track);
            }
        }
    }

    void generateGroove()
    {
        const std::size_t before = m_actions->finishes().count();
        KvPoster::postEventAsync<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
        ASSERT_TRUE(pumpMessageLoopUntil([this, before] { return m_actions->finishes().count() > before; },
                                         std::chrono::seconds(90)));
        ASSERT_TRUE(waitUntilBackInDiscLayout());
    }

    KvMessagingTestEnvironment m_messaging;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KvScopedTranslationService m_texts;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    // The tracks' audio is generated in memory; the working folder receives
    // the data of sides not in use.
    KvScratchFolder m_scratch;
    std::unique_ptr<KvTestProjectHandler> m_project_handler = std::make_unique<KvTestProjectHandler>(m_scratch.folder());
    KvProjectStateTestDouble m_state;
    KV::Lifecycle::KvComponent_ThreadPool m_pool;
    KV::Lifecycle::KvComponent_StateMachine m_machine;
    std::shared_ptr<KvWatchingSteps> m_steps;
    std::unique_ptr<KvGrooveRunActions> m_actions;
    int m_tracks = 0;
};

TEST_F(KvGrooveRunEndToEndTest, GeneratesGrooveAnalysisAndPreviewOfEverySide)
{
    buildTwoSideProject();
    generateGroove();

    const auto finishes = m_actions->finishes().finishes();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].state, FinishState::SuccessfulFinished);
    EXPECT_TRUE(finishes[0].lock_free);
    EXPECT_TRUE(m_state.hasFlags(ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasAnalysisData
                                 | ProjectStateFlags::HasPreviewData));

    // Read off the message thread: a side may have left memory.
    KV::Test::runOnWorker([this] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read)) << "the run left the project locked";
        const auto& project = m_project_handler->getProjectDataConst();
        for (int s = 0; s < 2; ++s)
        {
            const auto& side = project.getSideRefConst(s);
            const int audio = side.getMetadataRefConst().m_audio_sample_count.get();
            SCOPED_TRACE(s);
            // The groove holds the programme and more (lead-in, lead-out).
            EXPECT_GT(side.getGrooveBufferRefConst().getNumSamples(), audio);
            // One analysis record per whole block of 1 ms, truncated to 44 samples at 44.1 kHz.
            EXPECT_EQ(side.getAnalysisBufferRefConst().size(), side.getGrooveBufferRefConst().getNumSamples() / 44);
            EXPECT_EQ(side.getPreviewBufferRefConst().getNumSamples(), audio);
            EXPECT_EQ(side.getPreviewBufferRefConst().getNumChannels(), 2);
        }
        lock.unlock(KV::ProjectHandling::AccessType::Read);
    });
}

TEST_F(KvGrooveRunEndToEndTest, AnUnsupportedLatheAndPitchComputerEndsTheRunWithAnError)
{
    buildTwoSideProject();
    auto& lathe = m_project_handler->getProjectSettings().m_layout_settings.m_lathe_settings;
    lathe.m_lathe_model.getValueRef() = KV::Data::KvLatheModel::VMS80;
    lathe.m_pitch_computer.getValueRef() = KV::Data::KvPitchComputer::Pitch18;

    generateGroove();

    const auto finishes = m_actions->finishes().finishes();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].state, FinishState::ErrorOccurred);
    EXPECT_TRUE(finishes[0].lock_free);
    EXPECT_FALSE(m_state.hasFlags(ProjectStateFlags::HasGrooveData));
    for (const auto& side : m_project_handler->getProjectDataConst().getSidesRefConst())
        EXPECT_EQ(side.getGrooveBufferRefConst().getNumSamples(), 0);
}

// Room for one side's run here (41 bytes per sample of its audio: at most
// 1.36 MB) beside the other sides' audio, not for two runs.
constexpr const char* one_run_budget = "1500000";

// Sides that fit the budget together are laid out at once and stay in memory
// after the run; no data file is written for them.
TEST_F(KvGrooveRunEndToEndTest, TwoSidesThatFitTheBudgetAreLaidOutAtOnceAndBothStayInMemory)
{
    const KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, "1G");
    buildTwoSideProject();
    m_steps->holdLayoutsUntilBegun(2);
    generateGroove();
    ASSERT_EQ(m_actions->finishes().finishes().back().state, FinishState::SuccessfulFinished);

    EXPECT_TRUE(m_steps->layoutsMet()) << "the two sides were not laid out at once";
    EXPECT_EQ(sidesInMemory(), (std::vector<bool>{true, true}));
    EXPECT_EQ(m_project_handler->getSideDataFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// Within a small budget the sides go one after the other and only the current
// side stays in memory, with its data file written (the sides do not all
// fit); the others come back exactly as a run that kept every side in memory
// made them.
TEST_F(KvGrooveRunEndToEndTest, WithinASmallBudgetTheSidesGoOneAfterTheOtherAndOnlyTheCurrentSideStays)
{
    const KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, one_run_budget);
    buildProject({{22050}, {11025, 11025}, {33075}});
    m_project_handler->setCurrentSideIndex(1);
    m_project_handler->keepSidesInMemory(true);
    generateGroove();
    std::vector<KV::Data::KvGrooveBuffer> grooves;
    std::vector<KV::Data::KvStereoBuffer> previews;
    KV::Test::runOnWorker([&] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        for (const auto& side : m_project_handler->getProjectDataConst().getSidesRefConst())
        {
            ASSERT_TRUE(side.isGrooveDataInMemory());
            grooves.push_back(side.getGrooveBufferRefConst());
            previews.push_back(side.getPreviewBufferRefConst());
        }
        lock.unlock(KV::ProjectHandling::AccessType::Read);
    });

    m_state.clearFlags();
    m_project_handler->keepSidesInMemory(false);
    const auto moments_before = m_steps->moments().size();
    generateGroove();
    ASSERT_EQ(m_actions->finishes().finishes().back().state, FinishState::SuccessfulFinished);

    const auto moments = m_steps->moments();
    EXPECT_TRUE(laidOutOneAfterTheOther({moments.begin() + static_cast<std::ptrdiff_t>(moments_before), moments.end()}));
    EXPECT_EQ(sidesInMemory(), (std::vector<bool>{false, true, false}));
    // The two sides that left and the current side's copy; the old files go beside the layouts.
    const juce::File folder = m_project_handler->getSideDataFolder();
    EXPECT_TRUE(pumpMessageLoopUntil([&folder] { return folder.getNumberOfChildFiles(juce::File::findFiles) == 3; },
                                     std::chrono::seconds(30)));
    KV::Test::runOnWorker([&] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        const auto& project = m_project_handler->getProjectDataConst();
        // Their tracks' audio left too (read again from the master files when needed).
        for (int s = 0; s < 3; ++s)
            for (const auto& track : project.getSideRefConst(s).getTracksRefConst())
                EXPECT_EQ(track.isAudioInMemory(), s == 1) << "side " << s;
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE(s);
            const auto& side = project.getSideRefConst(s);
            const auto& expected = grooves[static_cast<std::size_t>(s)];
            ASSERT_GT(expected.getNumSamples(), 0);
            expectSameGroove(side.getGrooveBufferRefConst(), expected);
            expectSamePreview(side.getPreviewBufferRefConst(), previews[static_cast<std::size_t>(s)]);
        }
        lock.unlock(KV::ProjectHandling::AccessType::Read);
    });
}

// A side waiting for its layout keeps its tracks' audio until the budget
// needs the room. Laid out in the order 0, 2, 1 (the current side last):
// side 0 fits beside every side's audio; side 2 waits until side 0 has
// ended, then the waiting side 1's audio and side 0's result leave for it;
// side 1's layout reads its audio back from the master files.
TEST_F(KvGrooveRunEndToEndTest, ASideWaitingForItsLayoutKeepsItsAudioUntilTheBudgetNeedsTheRoom)
{
    const KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, one_run_budget);
    buildProject({{22050}, {11025, 11025}, {33075}});
    m_project_handler->setCurrentSideIndex(1);
    generateGroove();
    ASSERT_EQ(m_actions->finishes().finishes().back().state, FinishState::SuccessfulFinished);

    EXPECT_EQ(m_steps->audioInMemoryAtLayout(), (std::map<int, bool>{{0, true}, {1, false}, {2, true}}));
    EXPECT_EQ(sidesInMemory(), (std::vector<bool>{false, true, false}));
}

// A second run: the current side's result of the first must not sit in memory
// beside the other sides' runs (two long sides would need twice the memory),
// and it comes back as the run makes it again. The sides count as long: short
// ones are laid out together, the current side's new layout beside the others.
TEST_F(KvGrooveRunEndToEndTest, ARunAgainLaysOutTheOtherSidesWhileTheCurrentSideWaitsInItsFile)
{
    buildProject({{22050}, {11025, 11025}, {33075}});
    m_project_handler->setCurrentSideIndex(1);
    m_steps->countSidesAsLong();
    generateGroove();
    KV::Data::KvGrooveBuffer groove;
    KV::Data::KvStereoBuffer preview;
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        const auto& side = m_project_handler->getProjectDataConst().getSideRefConst(1);
        ASSERT_TRUE(side.isGrooveDataInMemory());
        groove = side.getGrooveBufferRefConst();
        preview = side.getPreviewBufferRefConst();
        lock.unlock(KV::ProjectHandling::AccessType::Read);
    }
    ASSERT_GT(groove.getNumSamples(), 0);

    m_steps->watch(1);
    m_state.clearFlags();
    generateGroove();
    ASSERT_EQ(m_actions->finishes().finishes().back().state, FinishState::SuccessfulFinished);

    EXPECT_EQ(m_steps->inMemoryAtOtherLayouts(), std::vector<bool>({false, false}));
    // The old data files go beside the layouts; each side keeps its new one.
    const juce::File folder = m_project_handler->getSideDataFolder();
    EXPECT_TRUE(pumpMessageLoopUntil([&folder] { return folder.getNumberOfChildFiles(juce::File::findFiles) == 3; },
                                     std::chrono::seconds(30)));
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 3);
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
    const auto& side = m_project_handler->getProjectDataConst().getSideRefConst(1);
    EXPECT_TRUE(side.isGrooveDataInMemory());
    expectSameGroove(side.getGrooveBufferRefConst(), groove);
    expectSamePreview(side.getPreviewBufferRefConst(), preview);
    lock.unlock(KV::ProjectHandling::AccessType::Read);
}

// A setting a file brought out of what the layout can work with: the run
// ends (before any side is touched, unless the bound is where a side's
// program ends, which only its layout knows) with one message (not one per side)
// naming the setting, its value, the values that work and where to change
// it; never an internal error. Changed to a value just inside, the next run
// lays the project out.
struct OutOfRangeCase
{
    const char* name;
    std::function<void(KV::Data::KvLayoutSettings&, bool inside)> set;
    const char* message;
};

template <class Item>
void putAsDocument(Item& item, double value)
{
    item.getValueRefForDocument() = std::remove_cvref_t<decltype(item.get())>(value);
}

class KvGrooveRunSettingOutOfRangeTest : public KvGrooveRunEndToEndTest,
                                         public ::testing::WithParamInterface<OutOfRangeCase>
{
protected:
    KvErrorMessagesRecorder m_errors;
};

// In a case's message, where a side's program ends: the side's label and the
// diameter, read from that side's groove once laid out.
constexpr const char* side_mark = "{side}";
constexpr const char* end_mark = "{end}";

std::string replaced(std::string text, const std::string& mark, const std::string& by)
{
    const auto at = text.find(mark);
    return at == std::string::npos ? text : text.replace(at, mark.size(), by);
}

TEST_P(KvGrooveRunSettingOutOfRangeTest, IsNamedWithItsValueAndRangeAndTheNextRunWorks)
{
    // The sides are laid out at once; a setting both refuse is refused by both.
    const KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, "1G");
    buildTwoSideProject();
    m_steps->holdFailuresUntil(2);
    auto& layout = m_project_handler->getProjectSettings().m_layout_settings;
    GetParam().set(layout, false);
    generateGroove();

    auto finishes = m_actions->finishes().finishes();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].state, FinishState::ErrorOccurred);
    EXPECT_TRUE(finishes[0].lock_free);
    EXPECT_FALSE(m_state.hasFlags(ProjectStateFlags::HasGrooveData));
    // One error box: a record shown is cleared with a notification.
    ASSERT_TRUE(pumpMessageLoopUntil([this] { return m_errors.clearedErrors() >= 1; }));
    const auto reports = m_errors.seen();
    std::vector<KvErrorMessagesRecorder::Seen> errors;
    std::copy_if(reports.begin(), reports.end(), std::back_inserter(errors),
                 [](const auto& seen) { return seen.id == KV::Messaging::KvMessageId::ClearingError; });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error_code, KV::ErrorHandling::ErrorCode::Processing::SettingOutOfRange);

    GetParam().set(layout, true);
    generateGroove();
    finishes = m_actions->finishes().finishes();
    ASSERT_EQ(finishes.size(), 2u);
    EXPECT_EQ(finishes[1].state, FinishState::SuccessfulFinished);
    EXPECT_EQ(m_errors.clearedErrors(), 1);
    EXPECT_TRUE(m_state.hasFlags(ProjectStateFlags::HasGrooveData));

    const std::string message = GetParam().message;
    if (message.find(end_mark) == std::string::npos)
    {
        EXPECT_EQ(errors[0].public_text, message);
        return;
    }
    // Any side's refusal may be the one told; its message names that side.
    std::vector<std::string> expected;
    KV::Test::runOnWorker([&] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        for (const auto& side : m_project_handler->getProjectDataConst().getSidesRefConst())
        {
            const auto& groove = side.getGrooveBufferRefConst();
            const int last = groove.getNumSamples() - groove.lead_out_sample_count - 1;
            ASSERT_GT(last, 0);
            const double end = 2.0 * groove.getRadius(last);
            // Between the program start (292.1 mm) and the program end diameter.
            EXPECT_LT(end, 292.1);
            EXPECT_GT(end, layout.m_record_settings.m_audio_end_diameter.get().value());
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", end);
            std::string number = text;
            while (number.back() == '0')
                number.pop_back();
            if (number.back() == '.')
                number.pop_back();
            expected.push_back(replaced(replaced(message, side_mark, side.getLabel().toStdString()), end_mark, number));
        }
        lock.unlock(KV::ProjectHandling::AccessType::Read);
    });
    EXPECT_NE(std::find(expected.begin(), expected.end(), errors[0].public_text), expected.end())
        << errors[0].public_text;
}

// The project's defaults: a 12" record (lead-in start 297.6 mm, program start
// 292.1 mm), lathe VMS 80 with its control unit, DIN calibration.
INSTANTIATE_TEST_SUITE_P(
    Settings, KvGrooveRunSettingOutOfRangeTest,
    ::testing::Values(
        OutOfRangeCase{"LeadInPitchZero",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_groove_settings.m_lead_in_pitch, inside ? 0.5 : 0.0); },
                       "The groove cannot be generated: the setting \"Lead In Pitch\" is 0 mm, and the groove can be "
                       "laid out only with a value above 0 mm. Change it in Rudizur Ovure Settings \u203a Advanced, then "
                       "generate the groove again."},
        OutOfRangeCase{"LeadInPitchNegative",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_groove_settings.m_lead_in_pitch, inside ? 2.5 : -1.0); },
                       "The groove cannot be generated: the setting \"Lead In Pitch\" is -1 mm, and the groove can be "
                       "laid out only with a value above 0 mm. Change it in Rudizur Ovure Settings \u203a Advanced, then "
                       "generate the groove again."},
        OutOfRangeCase{"LeadOutPitchNegative",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_groove_settings.m_lead_out_pitch, inside ? 20.0 : -1.0); },
                       "The groove cannot be generated: the setting \"Pitch\" is -1 mm, and the groove can be laid out "
                       "only with a value above 0 mm. Change it in Rudizur Ovure Settings \u203a Lead Out, then "
                       "generate the groove again."},
        OutOfRangeCase{"ProgramStartBeyondLeadInStart",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_record_settings.m_lead_in_end_diameter, inside ? 297.0 : 300.123456); },
                       "The groove cannot be generated: the setting \"Program Start Diameter\" is 300.12 mm, and the "
                       "groove can be laid out only with a value below 297.6 mm (the Lead In Start Diameter). Change "
                       "it in Rudizur Ovure Settings \u203a Record \u203a Custom Record Layout, then generate the "
                       "groove again."},
        OutOfRangeCase{"ProgramEndAtProgramStart",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_record_settings.m_audio_end_diameter, inside ? 280.0 : 292.1); },
                       "The groove cannot be generated: the setting \"Program End Diameter\" is 292.1 mm, and the "
                       "groove can be laid out only with a value below 292.1 mm (the Program Start Diameter). Change "
                       "it in Rudizur Ovure Settings \u203a Record \u203a Custom Record Layout, then generate the "
                       "groove again."},
        OutOfRangeCase{"LockOutBeyondTheProgramEnd",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_record_settings.m_lock_out_diameter, inside ? 290.0 : 292.1); },
                       "The groove cannot be generated: the setting \"Lock Out Diameter\" is 292.1 mm, and the "
                       "groove can be laid out only with a value below {end} mm (the diameter where the program of "
                       "Side {side} ends). Change it in Rudizur Ovure Settings \u203a Record \u203a Custom Record "
                       "Layout, then generate the groove again."},
        OutOfRangeCase{"PeakVelocityZero",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_lathe_settings.m_peak_velocity, inside ? 0.5 : 0.0); },
                       "The groove cannot be generated: the setting \"Peak Velocity\" is 0 cm/s, and the groove can "
                       "be laid out only with a value above 0 cm/s. Change it in Rudizur Ovure Settings \u203a "
                       "Calibration, then generate the groove again."},
        OutOfRangeCase{"LeadInTimeZero",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       {
                           l.m_lathe_settings.m_lathe_model.getValueRefForDocument() = KV::Data::KvLatheModel::VMS70;
                           l.m_lathe_settings.m_pitch_computer.getValueRefForDocument() = KV::Data::KvPitchComputer::Pitch18;
                           putAsDocument(l.m_groove_settings.m_lead_in_revolutions, inside ? 0.5 : 0.0);
                       },
                       "The groove cannot be generated: the setting \"Lead In Time\" is 0 revs, and the groove can "
                       "be laid out only with a value above 0 revs. Change it in Rudizur Ovure Settings \u203a "
                       "Advanced, then generate the groove again."},
        OutOfRangeCase{"PitchComputerOfAnotherLathe",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       {
                           l.m_lathe_settings.m_pitch_computer.getValueRefForDocument() =
                               inside ? KV::Data::KvPitchComputer::VMS80 : KV::Data::KvPitchComputer::Pitch18;
                       },
                       "The groove cannot be generated: the setting \"Pitch Computer\" is FLoKaSon Pitch98/13/18 "
                       "[experimental], and the groove can be laid out only with the pitch computer that goes with "
                       "the lathe emulation Neumann VMS 80: Neumann VSA-80 Control Unit. Change it in Rudizur Ovure "
                       "Settings \u203a Lathe, then generate the groove again."},
        OutOfRangeCase{"LatheWithoutLayout",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       {
                           l.m_lathe_settings.m_lathe_model.getValueRefForDocument() =
                               inside ? KV::Data::KvLatheModel::VMS80 : KV::Data::KvLatheModel::ComingSoon;
                       },
                       "The groove cannot be generated: the setting \"Lathe Emulation\" is More Coming soon\u2026, and "
                       "the groove can be laid out only with Neumann VMS 80, Neumann VMS 66/70 [experimental]. Change "
                       "it in Rudizur Ovure Settings \u203a Lathe, then generate the groove again."}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
