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
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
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

// In a case's message, where a side's program ends: the side's label, the
// diameter and the smallest lead-out pitch that reaches the lock-out groove
// in 200 revolutions from there, read from that side's groove once laid out.
constexpr const char* side_mark = "{side}";
constexpr const char* end_mark = "{end}";
constexpr const char* lead_out_mark = "{lead_out}";

std::string replaced(std::string text, const std::string& mark, const std::string& by)
{
    const auto at = text.find(mark);
    return at == std::string::npos ? text : text.replace(at, mark.size(), by);
}

// Two decimals at most, rounded towards the values a limit allows.
std::string limitText(double value, bool upper)
{
    const double hundredths = upper ? std::floor(value * 100.0 + 1e-6) : std::ceil(value * 100.0 - 1e-6);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
    std::string number = text;
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    return number;
}

class KvGrooveRunSettingTest : public KvGrooveRunEndToEndTest
{
protected:
    // The error boxes of the run: each record shown is cleared with a notification.
    std::vector<KvErrorMessagesRecorder::Seen> errorBoxes()
    {
        const auto reports = m_errors.seen();
        std::vector<KvErrorMessagesRecorder::Seen> boxes;
        std::copy_if(reports.begin(), reports.end(), std::back_inserter(boxes),
                     [](const auto& seen) { return seen.id == KV::Messaging::KvMessageId::ClearingError; });
        return boxes;
    }

    // The message with the marks filled in for each side, as the project's
    // sides were last laid out.
    std::vector<std::string> expectedForEachSide(const std::string& message)
    {
        std::vector<std::string> expected;
        const auto& layout = m_project_handler->getProjectSettingsConst().m_layout_settings;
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
                const double lock_out = layout.m_record_settings.m_lock_out_diameter.get().value();
                expected.push_back(replaced(
                    replaced(replaced(message, side_mark, side.getLabel().toStdString()), end_mark,
                             limitText(end, true)),
                    lead_out_mark, limitText((end - lock_out) * 0.5 / 200.0, false)));
            }
            lock.unlock(KV::ProjectHandling::AccessType::Read);
        });
        return expected;
    }

    KvErrorMessagesRecorder m_errors;
};

class KvGrooveRunSettingOutOfRangeTest : public KvGrooveRunSettingTest,
                                         public ::testing::WithParamInterface<OutOfRangeCase>
{
};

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
    const auto errors = errorBoxes();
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
    const auto expected = expectedForEachSide(message);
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
                       "laid out only with a value above 0 mm. Change it in Rudizur Ovure Settings \u203a Advanced once "
                       "Lathe Emulation is set to Neumann VMS 66/70 [experimental] (and back to Neumann VMS 80 before "
                       "the settings are applied), then generate the groove again."},
        OutOfRangeCase{"LeadInPitchNegative",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_groove_settings.m_lead_in_pitch, inside ? 2.5 : -1.0); },
                       "The groove cannot be generated: the setting \"Lead In Pitch\" is -1 mm, and the groove can be "
                       "laid out only with a value above 0 mm. Change it in Rudizur Ovure Settings \u203a Advanced once "
                       "Lathe Emulation is set to Neumann VMS 66/70 [experimental] (and back to Neumann VMS 80 before "
                       "the settings are applied), then generate the groove again."},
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
                       "it in Rudizur Ovure Settings \u203a Record \u203a Custom Record Layout once Record Layout is set "
                       "to Custom, then generate the groove again."},
        OutOfRangeCase{"ProgramEndAtProgramStart",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_record_settings.m_audio_end_diameter, inside ? 280.0 : 292.1); },
                       "The groove cannot be generated: the setting \"Program End Diameter\" is 292.1 mm, and the "
                       "groove can be laid out only with a value below 292.1 mm (the Program Start Diameter). Change "
                       "it in Rudizur Ovure Settings \u203a Record \u203a Custom Record Layout once Record Layout is set "
                       "to Custom, then generate the groove again."},
        OutOfRangeCase{"LockOutBeyondTheProgramEnd",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_record_settings.m_lock_out_diameter, inside ? 290.0 : 292.1); },
                       "The groove cannot be generated: the setting \"Lock Out Diameter\" is 292.1 mm, and the "
                       "groove can be laid out only with a value below {end} mm (the diameter where the program of "
                       "Side {side} ends). Change it in Rudizur Ovure Settings \u203a Record \u203a Custom Record "
                       "Layout once Record Layout is set to Custom, then generate the groove again."},
        OutOfRangeCase{"PeakVelocityZero",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       { putAsDocument(l.m_lathe_settings.m_peak_velocity, inside ? 0.5 : 0.0); },
                       "The groove cannot be generated: the setting \"Peak Velocity\" is 0 cm/s, and the groove can "
                       "be laid out only with a value above 0 cm/s. Change it in Rudizur Ovure Settings \u203a "
                       "Calibration once Velocity Calibration is set to Custom, then generate the groove again."},
        OutOfRangeCase{"LeadInTimeZero",
                       [](KV::Data::KvLayoutSettings& l, bool inside)
                       {
                           l.m_lathe_settings.m_lathe_model.getValueRefForDocument() = KV::Data::KvLatheModel::VMS70;
                           l.m_lathe_settings.m_pitch_computer.getValueRefForDocument() = KV::Data::KvPitchComputer::Pitch18;
                           putAsDocument(l.m_groove_settings.m_lead_in_revolutions, inside ? 0.5 : 0.0);
                       },
                       "The groove cannot be generated: the setting \"Lead In Time\" is 0 revs, and the groove can "
                       "be laid out only with a value above 0.01 revs. Change it in Rudizur Ovure Settings \u203a "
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
// Every layout setting at the values a file can hold, one at a time: the
// extremes of a double, zero, a small negative value and the values just
// inside and just outside each bound. A run either lays the project out, or
// ends with the one message that names the setting really out of range with
// readable figures, or, for a setting inside its bounds with which the
// program does not fit on the record, with the overrun; never with an
// internal error. The project's defaults: a 12" record (lead-in start
// 297.6 mm, program start 292.1 mm, program end 120.6 mm, lock-out 106.4 mm),
// lathe VMS 80, 33 1/3 rpm at 44.1 kHz (79380 samples a revolution).
enum class Outcome
{
    LaysOut,
    Overruns,
    Refused
};

struct ExtremeCase
{
    std::string name;
    std::function<void(KV::Data::KvLayoutSettings&)> set;
    Outcome outcome;
    // Refused: the message, marks filled in from the sides laid out with the
    // setting at its default.
    std::string message;
    std::function<void(KV::Data::KvLayoutSettings&)> set_default;
};

std::ostream& operator<<(std::ostream& out, const ExtremeCase& c)
{
    return out << c.name;
}

// A setting the cases put out of range: how the message names it and where
// to change it, for the lathe the case sets.
struct ExtremeSetting
{
    std::string name;
    std::string shown;
    std::string place;
    std::function<void(KV::Data::KvLayoutSettings&, double)> set;
    double default_value;
};

// A value of a setting and what the run does with it: when refused, the
// value and the values that work as the message gives them.
struct Answer
{
    Outcome outcome;
    std::string shown = {};
    std::string range = {};
};

struct ExtremeValue
{
    const char* name;
    double value;
    Answer answer;
};

constexpr double largest = std::numeric_limits<double>::max();

// The largest double and 1e300, each positive and negative, then more values.
std::vector<ExtremeValue> farOut(const Answer& positive, const Answer& negative, std::vector<ExtremeValue> more)
{
    std::vector<ExtremeValue> values{{"Largest", largest, positive},
                                     {"MinusLargest", -largest, negative},
                                     {"Huge", 1e300, positive},
                                     {"MinusHuge", -1e300, negative}};
    values.insert(values.end(), more.begin(), more.end());
    return values;
}
const std::string dialog = "Rudizur Ovure Settings \u203a ";
const std::string record_window = dialog + "Record \u203a Custom Record Layout once Record Layout is set to Custom";
const std::string below_record = "a value below 297.6 mm (the Lead In Start Diameter)";
const std::string width_below_record = "a value below 297600 \u00b5m (the Lead In Start Diameter)";

std::string refusal(const std::string& setting, const std::string& value, const std::string& range,
                    const std::string& place)
{
    return "The groove cannot be generated: the setting \"" + setting + "\" is " + value
           + ", and the groove can be laid out only with " + range + ". Change it in " + place
           + ", then generate the groove again.";
}

void useVms70(KV::Data::KvLayoutSettings& l)
{
    l.m_lathe_settings.m_lathe_model.getValueRefForDocument() = KV::Data::KvLatheModel::VMS70;
    l.m_lathe_settings.m_pitch_computer.getValueRefForDocument() = KV::Data::KvPitchComputer::Pitch18;
}

std::vector<ExtremeCase> extremeCases()
{
    using L = KV::Data::KvLayoutSettings;
    using O = Outcome;
    const std::string advanced_via_vms70 =
        dialog + "Advanced once Lathe Emulation is set to Neumann VMS 66/70 [experimental] (and back to Neumann VMS 80 "
                 "before the settings are applied)";
    const std::string lead_out_turns = "a value of {lead_out} mm or more (a lead-out of at most 200 revolutions)";
    const std::string lead_in_turns = "a value of 0.02 mm or more (a lead-in of at most 200 revolutions)";
    // Half a sample's revolution at 44.1 kHz and 33 1/3 rpm: the shortest lead-in of the VMS 66/70.
    const double half_sample = 0.5 / (44100.0 * 1.8);

    const Answer lays_out{O::LaysOut};
    const Answer overruns{O::Overruns};
    const auto refused = [](std::string shown, std::string range) { return Answer{O::Refused, shown, range}; };
    const Answer too_large_for_the_record = refused("too large", below_record);
    const Answer too_wide_for_the_record = refused("too large", width_below_record);
    const Answer too_small_above_zero = refused("too small", "a value above 0 mm");
    const Answer too_small_width = refused("too small", "a value above 0 \u00b5m");
    const Answer too_small_land = refused("too small", "a value of 0 \u00b5m or more");

    const std::vector<std::pair<ExtremeSetting, std::vector<ExtremeValue>>> table = {
        // -100 dB or less: the preview would be silent while the walls swing
        // 100000 times as far; 100 dB or more: no signal is cut at all.
        {{"InputSensitivity", "Input Sensitivity", dialog + "Calibration",
          [](L& l, double v) { putAsDocument(l.m_lathe_settings.m_input_sensitivity, v); }, 0.0},
         farOut(lays_out, refused("too small", "a value above -100 dB"),
                {{"Zero", 0.0, lays_out},
                 {"SmallNegative", -0.001, lays_out},
                 {"JustInside", -99.99, lays_out},
                 {"JustOutside", -100.0, refused("-100 dB", "a value above -100 dB")}})},
        // The calibration is DIN: the knob shows only for a custom one.
        {{"PeakVelocity", "Peak Velocity", dialog + "Calibration once Velocity Calibration is set to Custom",
          [](L& l, double v) { putAsDocument(l.m_lathe_settings.m_peak_velocity, v); }, 8.0},
         farOut(refused("too large", "a value below 100000 cm/s"), refused("too small", "a value above 0 cm/s"),
                {{"Zero", 0.0, refused("0 cm/s", "a value above 0 cm/s")},
                 {"SmallNegative", -0.001, refused("less than 0 cm/s", "a value above 0 cm/s")},
                 {"JustInsideLow", 0.001, lays_out},
                 {"JustInsideHigh", 99999.99, lays_out},
                 {"JustOutsideHigh", 100000.0, refused("100000 cm/s", "a value below 100000 cm/s")}})},
        // At most 500 mm, and outside the program start by a lead-in of one
        // sample at least (at 1.2 mm a revolution, 0.0000151 mm).
        {{"LeadInStartDiameter", "Lead In Start Diameter", record_window,
          [](L& l, double v) { putAsDocument(l.m_record_settings.m_lead_in_start_diameter, v); }, 297.6},
         farOut(refused("too large", "a value of 500 mm or less"), too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value above 0 mm")},
                 // Far outside what the dialog gives it, where the program start is not.
                 {"InsideTheProgramStart", 10.0,
                  refused("10 mm", "a value above 292.1 mm (the Program Start Diameter)")},
                 {"JustInsideLow", 292.10002, lays_out},
                 {"JustInsideHigh", 500.0, lays_out},
                 {"JustOutsideHigh", 500.01, refused("500.01 mm", "a value of 500 mm or less")}})},
        {{"LeadInEndDiameter", "Program Start Diameter", record_window,
          [](L& l, double v) { putAsDocument(l.m_record_settings.m_lead_in_end_diameter, v); }, 292.1},
         farOut(refused("too large", "a value of 500 mm or less"), too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value above 0 mm")},
                 {"AtTheLeadInStart", 297.6,
                  refused("297.6 mm", "a value below 297.6 mm (the Lead In Start Diameter)")},
                 {"JustInsideHigh", 297.59998, lays_out},
                 {"JustOutsideHigh", 297.59999,
                  refused("297.6 mm", "a value below 297.59 mm (the Lead In Start Diameter)")},
                 // The program end cannot lie outside it; 0.005 mm of program area is too little.
                 {"JustInsideLow", 120.61, overruns},
                 {"JustOutsideLow", 120.6,
                  refused("120.6 mm", "a value above 120.6 mm (the Program End Diameter)")}})},
        {{"AudioEndDiameter", "Program End Diameter", record_window,
          [](L& l, double v) { putAsDocument(l.m_record_settings.m_audio_end_diameter, v); }, 120.6},
         farOut(refused("too large", "a value below 292.1 mm (the Program Start Diameter)"), too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value above 0 mm")},
                 {"JustInsideLow", 0.01, lays_out},
                 {"JustInsideHigh", 292.09, overruns},
                 {"JustOutsideHigh", 292.1,
                  refused("292.1 mm", "a value below 292.1 mm (the Program Start Diameter)")}})},
        // Above 0, and inside where each side's program ends.
        {{"LockOutDiameter", "Lock Out Diameter", record_window,
          [](L& l, double v) { putAsDocument(l.m_record_settings.m_lock_out_diameter, v); }, 106.4},
         farOut(refused("too large", "a value below {end} mm (the diameter where the program of Side {side} ends)"),
                too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value above 0 mm")},
                 {"JustInsideLow", 0.01, lays_out}})},
        // Widths and lands are shown in micrometres, as the dialog shows them;
        // none is as wide as the record.
        {{"BasicWidth", "Basic Width", dialog + "Groove",
          [](L& l, double v) { putAsDocument(l.m_groove_settings.m_basic_width, v); }, 0.05},
         farOut(too_wide_for_the_record, too_small_width,
                {{"Zero", 0.0, refused("0 \u00b5m", "a value above 0 \u00b5m")},
                 {"SmallNegative", -0.001, refused("-1 \u00b5m", "a value above 0 \u00b5m")},
                 {"JustInsideLow", 1e-6, lays_out},
                 {"JustInsideHigh", 297.59, lays_out},
                 {"JustOutsideHigh", 297.6, refused("297600 \u00b5m", width_below_record)}})},
        {{"SecondWidth", "Second Width", dialog + "Groove",
          [](L& l, double v) { putAsDocument(l.m_groove_settings.m_second_width, v); }, 0.075},
         farOut(too_wide_for_the_record, too_small_width,
                {{"Zero", 0.0, refused("0 \u00b5m", "a value above 0 \u00b5m")},
                 {"SmallNegative", -0.001, refused("-1 \u00b5m", "a value above 0 \u00b5m")},
                 {"JustInsideLow", 1e-6, lays_out},
                 {"JustInsideHigh", 297.59, overruns},
                 {"JustOutsideHigh", 297.6, refused("297600 \u00b5m", width_below_record)}})},
        {{"MinLand", "Minimum Land", dialog + "Groove",
          [](L& l, double v) { putAsDocument(l.m_pitch_control_settings.m_min_land, v); }, 0.01},
         farOut(too_wide_for_the_record, too_small_land,
                {{"Zero", 0.0, lays_out},
                 {"SmallNegative", -0.001, refused("-1 \u00b5m", "a value of 0 \u00b5m or more")},
                 {"JustInsideHigh", 297.59, overruns},
                 {"JustOutsideHigh", 297.6, refused("297600 \u00b5m", width_below_record)}})},
        {{"MarkerPitch", "Pitch", dialog + "Marker",
          [](L& l, double v) { putAsDocument(l.m_groove_settings.m_marker_pitch, v); }, 1.2},
         farOut(too_large_for_the_record, refused("too small", "a value of 0 mm or more"),
                {{"Zero", 0.0, lays_out},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value of 0 mm or more")},
                 {"JustInsideHigh", 297.59, overruns},
                 {"JustOutsideHigh", 297.6, refused("297.6 mm", below_record)}})},
        // From each side's program end (about 291 and 292.1 mm) to the
        // lock-out groove (106.4 mm) in 200 revolutions at most: 0.47 mm for both.
        {{"LeadOutPitch", "Pitch", dialog + "Lead Out",
          [](L& l, double v) { putAsDocument(l.m_groove_settings.m_lead_out_pitch, v); }, 6.4},
         farOut(too_large_for_the_record, too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value above 0 mm")},
                 {"Tiny", 1e-300, refused("less than 0.01 mm", lead_out_turns)},
                 {"JustInsideLow", 0.47, lays_out},
                 {"JustOutsideLow", 0.46, refused("0.46 mm", lead_out_turns)},
                 {"JustInsideHigh", 297.59, lays_out},
                 {"JustOutsideHigh", 297.6, refused("297.6 mm", below_record)}})},
        {{"MinDepthReduction", "Min Depth Reduction", dialog + "Pitch + Depth Control",
          [](L& l, double v) { putAsDocument(l.m_pitch_control_settings.m_min_depth_reduction, v); }, 0.0},
         farOut(too_wide_for_the_record, too_small_land,
                {{"Zero", 0.0, lays_out},
                 {"SmallNegative", -0.001, refused("-1 \u00b5m", "a value of 0 \u00b5m or more")},
                 {"JustInsideHigh", 297.59, lays_out},
                 {"JustOutsideHigh", 297.6, refused("297600 \u00b5m", width_below_record)}})},
        // -100 dB or less takes the term out of the land prediction.
        {{"VerticalOffset", "Vertical Offset", dialog + "Pitch + Depth Control",
          [](L& l, double v) { putAsDocument(l.m_pitch_control_settings.m_vertical_offset, v); }, 0.0},
         farOut(refused("too large", "a value below 100 dB"), lays_out,
                {{"Zero", 0.0, lays_out},
                 {"SmallNegative", -0.001, lays_out},
                 {"JustInside", 99.99, overruns},
                 {"JustOutside", 100.0, refused("100 dB", "a value below 100 dB")}})},
        {{"LateralOffset", "Lateral Offset", dialog + "Pitch + Depth Control",
          [](L& l, double v) { putAsDocument(l.m_pitch_control_settings.m_lateral_offset, v); }, 0.0},
         farOut(refused("too large", "a value below 100 dB"), lays_out,
                {{"Zero", 0.0, lays_out},
                 {"SmallNegative", -0.001, lays_out},
                 {"JustInside", 99.99, lays_out},
                 {"JustOutside", 100.0, refused("100 dB", "a value below 100 dB")}})},
        // The VMS 80 dialog has no control for it. From the lead-in start to
        // the program start (2.75 mm) in 200 revolutions at most: 0.01375 mm.
        {{"LeadInPitch", "Lead In Pitch", advanced_via_vms70,
          [](L& l, double v) { putAsDocument(l.m_groove_settings.m_lead_in_pitch, v); }, 1.2},
         farOut(too_large_for_the_record, too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"SmallNegative", -0.001, refused("less than 0 mm", "a value above 0 mm")},
                 {"Tiny", 1e-300, refused("less than 0.01 mm", lead_in_turns)},
                 {"JustInsideLow", 0.0138, lays_out},
                 {"JustOutsideLow", 0.0137, refused("0.01 mm", lead_in_turns)},
                 {"JustInsideHigh", 297.59, lays_out},
                 {"JustOutsideHigh", 297.6, refused("297.6 mm", below_record)}})},
        // The VMS 66/70 lays its lead-in out over a number of revolutions at
        // the lead-in pitch: one sample of it at least (0.0000063 revolutions),
        // 200 revolutions at most (which run past the program area).
        {{"LeadInRevolutions", "Lead In Time", dialog + "Advanced",
          [](L& l, double v)
          {
              useVms70(l);
              putAsDocument(l.m_groove_settings.m_lead_in_revolutions, v);
          },
          3.0},
         farOut(refused("too large", "a value of 200 revs or less"), refused("too small", "a value above 0.01 revs"),
                {{"Zero", 0.0, refused("0 revs", "a value above 0.01 revs")},
                 {"SmallNegative", -0.001, refused("less than 0 revs", "a value above 0.01 revs")},
                 {"JustInsideLow", half_sample * 1.01, lays_out},
                 {"JustOutsideLow", half_sample * 0.99, refused("less than 0.01 revs", "a value above 0.01 revs")},
                 {"JustInsideHigh", 200.0, overruns},
                 {"JustOutsideHigh", 200.01, refused("200.01 revs", "a value of 200 revs or less")}})},
        // The VMS 66/70 draws its lead-in at it too.
        {{"LeadInPitchOfVms70", "Lead In Pitch", dialog + "Advanced",
          [](L& l, double v)
          {
              useVms70(l);
              putAsDocument(l.m_groove_settings.m_lead_in_pitch, v);
          },
          1.2},
         farOut(too_large_for_the_record, too_small_above_zero,
                {{"Zero", 0.0, refused("0 mm", "a value above 0 mm")},
                 {"JustInsideLow", 1e-6, lays_out},
                 {"JustInsideHigh", 297.59, overruns}})},
        // Any marker time lays out: a marker longer than a track covers it.
        {{"MarkerTime", "Duration", dialog + "Marker",
          [](L& l, double v) { putAsDocument(l.m_groove_settings.m_marker_time, v); }, 0.9},
         farOut(lays_out, lays_out, {{"Zero", 0.0, lays_out}, {"SmallNegative", -0.001, lays_out}})},
    };
    std::vector<ExtremeCase> cases;
    for (const auto& [setting, values] : table)
        for (const auto& value : values)
        {
            const auto set = setting.set;
            const double v = value.value;
            const double d = setting.default_value;
            cases.push_back({setting.name + "_" + value.name, [set, v](L& l) { set(l, v); },
                             value.answer.outcome,
                             value.answer.outcome == O::Refused
                                 ? refusal(setting.shown, value.answer.shown, value.answer.range, setting.place)
                                 : std::string(),
                             [set, d](L& l) { set(l, d); }});
        }
    return cases;
}

class KvGrooveRunSettingExtremeTest : public KvGrooveRunSettingTest,
                                      public ::testing::WithParamInterface<ExtremeCase>
{
};

TEST_P(KvGrooveRunSettingExtremeTest, LaysOutOrNamesTheSettingOutOfRange)
{
    const KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, "1G");
    const std::string message = GetParam().message;
    // Refused where each side's program ends: both sides refuse before the
    // run handles either. Else one side (with a marker) shows all.
    const bool at_program_end = message.find('{') != std::string::npos;
    if (at_program_end)
    {
        buildTwoSideProject();
        m_steps->holdFailuresUntil(2);
    }
    else
        buildProject({{22050, 11025}});
    auto& layout = m_project_handler->getProjectSettings().m_layout_settings;
    GetParam().set(layout);
    generateGroove();

    const auto finishes = m_actions->finishes().finishes();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_TRUE(finishes[0].lock_free);
    if (GetParam().outcome == Outcome::LaysOut)
    {
        EXPECT_EQ(finishes[0].state, FinishState::SuccessfulFinished);
        EXPECT_TRUE(m_state.hasFlags(ProjectStateFlags::HasGrooveData));
        EXPECT_EQ(m_errors.size(), 0u);
        // A groove whose figures are all finite, ending inside the record.
        KV::Test::runOnWorker([this] {
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                        KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
            for (const auto& side : m_project_handler->getProjectDataConst().getSidesRefConst())
            {
                const auto& groove = side.getGrooveBufferRefConst();
                ASSERT_GT(groove.getNumSamples(), 0);
                for (int channel = 0; channel < groove.getNumChannels(); ++channel)
                {
                    const float* data = groove.getReadPointer(channel);
                    EXPECT_TRUE(std::all_of(data, data + groove.getNumSamples(),
                                            [](float v) { return std::isfinite(v); }))
                        << "channel " << channel;
                }
                const double end = groove.getRadius(groove.getNumSamples() - 1);
                EXPECT_TRUE(end > 0.0 && end < 250.0) << end;
                // Below 0 where the program ends outside the program start
                // diameter (a VMS 66/70 lead-in ends where its revolutions take it).
                const double capacity = side.getMetadataRefConst().m_used_capacity.get();
                EXPECT_TRUE(std::isfinite(capacity) && capacity <= 1.0) << capacity;
            }
            lock.unlock(KV::ProjectHandling::AccessType::Read);
        });
        return;
    }
    EXPECT_EQ(finishes[0].state, FinishState::ErrorOccurred);
    EXPECT_FALSE(m_state.hasFlags(ProjectStateFlags::HasGrooveData));
    ASSERT_TRUE(pumpMessageLoopUntil([this] { return m_errors.clearedErrors() >= 1; }));
    const auto errors = errorBoxes();
    if (GetParam().outcome == Outcome::Overruns)
    {
        // Each side whose program does not fit says so.
        for (const auto& error : errors)
            EXPECT_EQ(error.error_code, KV::ErrorHandling::ErrorCode::Processing::LayoutOverrun) << error.public_text;
        return;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error_code, KV::ErrorHandling::ErrorCode::Processing::SettingOutOfRange);
    if (!at_program_end)
    {
        EXPECT_EQ(errors[0].public_text, message);
        return;
    }
    // Where the sides' programs end: laid out again with the setting at its default.
    GetParam().set_default(layout);
    m_state.clearFlags();
    generateGroove();
    ASSERT_EQ(m_actions->finishes().finishes().back().state, FinishState::SuccessfulFinished);
    const auto expected = expectedForEachSide(message);
    EXPECT_NE(std::find(expected.begin(), expected.end(), errors[0].public_text), expected.end())
        << errors[0].public_text;
}

INSTANTIATE_TEST_SUITE_P(Extremes, KvGrooveRunSettingExtremeTest, ::testing::ValuesIn(extremeCases()),
                         [](const auto& info) { return info.param.name; });
} // namespace
