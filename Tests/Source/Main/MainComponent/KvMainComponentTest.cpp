#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/Lifecycle/KvShutDownHandler.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/KvCommandEnabler.h"
#include "Main/MainComponent/MainComponent.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Source/Components/ProjectHandling/KvSideLoadGate.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Support/KvEnvironmentOverride.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvHeldAudio.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvScreenChange.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksTestSupport.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Components/AudioController/KvIAudioController.h"
#include "UserInterface/Controls/KvValueLabel.h"
#include "UserInterface/Sections/Control/KvMeterSection.h"
#include "UserInterface/Sections/Control/KvTransportControlSection.h"
#include "UserInterface/Sections/Record/KvRecordSection.h"
#include "UserInterface/Sections/Scope/KvScopeSection.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"
#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemBase.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "Support/UI/KvHeldButton.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvTreeRows.h"
#include "Support/UI/KvUITest.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvFile.h"

namespace
{
using Id = KV::UI::KvCommandIdentifier;
using KV::Lifecycle::ApplicationExitCode;
using KV::ProjectHandling::ProjectStateFlags;
using KV::UI::KvUserResponse;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

// Records every ChangeCommandsEnabled list the enabler posts.
class KvEnableListRecorder : public KV::Messaging::KvMessageListener<KvEnableListRecorder>
{
public:
    KvEnableListRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvEnableListRecorder::onEnabled);
    }
    ~KvEnableListRecorder() override { stopListening(); }

    void onEnabled(const KV::UI::KvCommandHandler::MessageChangeCommandsEnabled& message)
    {
        lists.push_back(message.getPayload());
    }

    std::vector<KV::Messaging::KvMessagePayloadCommandIdAndBoolList> lists;
};

// Records what the play button is told (its command's ticks).
class KvPlayTickRecorder : public KV::Messaging::KvMessageListener<KvPlayTickRecorder>
{
public:
    KvPlayTickRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPlayTickRecorder::onTicked);
    }
    ~KvPlayTickRecorder() override { stopListening(); }

    void onTicked(const KV::UI::KvCommandHandler::MessageChangeCommandTicked& message)
    {
        if (message.getPayload().getCommandId() == Id::TransportTogglePlayback)
            ticks.push_back(message.getPayload().getValue());
    }

    std::vector<bool> ticks;
};

// Records the states the state machine enters, on the message thread.
class KvStateEntryRecorder : public KV::StateMachine::KvIStateMachineListener
{
public:
    void StateEntry(StateId state, StateMachineClient::EventPtr) override { entered.push_back(state); }
    // Whether the state was entered and the resting state after it.
    bool passedThrough(StateId state) const
    {
        const auto found = std::find(entered.begin(), entered.end(), state);
        return found != entered.end() && std::find(found, entered.end(), StateId::DiscLayout) != entered.end();
    }

    std::vector<StateId> entered;
};

// The open alert with this title, or null.
juce::AlertWindow* alertTitled(const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
            if (alert->isShowing() && alert->getName() == title)
                return alert;
    return nullptr;
}

// The open progress window, or null.
juce::AlertWindow* progressWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
            if (alert->isShowing() && !KV::Test::childrenOfType<KV::UI::KvProgressBar>(*alert).empty())
                return alert;
    return nullptr;
}

// What the busy answer's alert says once it is open (empty when none opens);
// the alert is closed with its button, as a user would.
juce::String busyAnswer()
{
    juce::AlertWindow* busy = nullptr;
    if (!KV::Test::pumpMessageLoopUntil([&] { return (busy = alertTitled("Kelvane Is Busy")) != nullptr; }))
        return {};
    const juce::String message = KV::Test::alertMessage(*busy);
    const juce::Component::SafePointer<juce::AlertWindow> closing(busy);
    KV::Test::pressButton(*busy, "Ok");
    KV::Test::pumpMessageLoopUntil([&] { return closing == nullptr || !closing->isShowing(); });
    return message;
}

// The keys the user guide names: each run of <kbd>…</kbd> joined by "+" is
// one key press; a run of modifiers alone ("with Shift") is none.
std::vector<juce::KeyPress> keysNamedByTheUserGuide()
{
    const std::string guide =
        juce::File(KV_HELP_PAGES_DIR).getChildFile("help@2x.html").loadFileAsString().toStdString();
    const std::map<std::string, std::string> framework_names{
        {"Ctrl", "ctrl"},         {"Shift", "shift"},        {"Alt", "alt"},
        {"Space", "spacebar"},    {"Return", "return"},      {"Backspace", "backspace"},
        {"Left", "cursor left"},  {"Right", "cursor right"}, {"Up", "cursor up"},
        {"Down", "cursor down"}};
    const std::set<std::string> modifiers{"Ctrl", "Shift", "Alt"};
    const std::regex run(R"re(<kbd>[^<]+</kbd>(?:\+<kbd>[^<]+</kbd>)*)re");
    const std::regex key(R"re(<kbd>([^<]+)</kbd>)re");
    std::vector<juce::KeyPress> keys;
    for (std::sregex_iterator it(guide.begin(), guide.end(), run), end; it != end; ++it)
    {
        const std::string text = it->str();
        juce::StringArray parts;
        std::string last;
        for (std::sregex_iterator k(text.begin(), text.end(), key); k != end; ++k)
        {
            last = (*k)[1].str();
            const auto known = framework_names.find(last);
            parts.add(known != framework_names.end() ? known->second : last);
        }
        if (!modifiers.count(last))
            keys.push_back(juce::KeyPress::createFromDescription(parts.joinIntoString(" + ")));
    }
    return keys;
}

// Follows the state machine after the window's own listeners (it is made
// after them): acts once when a run starts, the window having seen the start,
// and notes the events that bring the machine back to DiscLayout.
class KvRunWatch : public KV::StateMachine::KvIStateMachineListener
{
public:
    void atStartOf(EventId start, std::function<void()> action)
    {
        m_start = start;
        m_at_start = std::move(action);
    }
    bool returnedWith(EventId event) const { return std::find(m_returns.begin(), m_returns.end(), event) != m_returns.end(); }
    void clear() { m_returns.clear(); }

    void StateExit(StateId state, StateMachineClient::EventPtr event) override
    {
        if (state == StateId::DiscLayout && m_at_start && StateMachineClient::getEventIdOf(event) == m_start)
            std::exchange(m_at_start, nullptr)();
    }
    void StateEntry(StateId state, StateMachineClient::EventPtr event) override
    {
        if (state == StateId::DiscLayout)
            m_returns.push_back(StateMachineClient::getEventIdOf(event));
    }

private:
    EventId m_start = EventId::Invalid;
    std::function<void()> m_at_start;
    std::vector<EventId> m_returns;
};

// What the progress window's cancel button runs, as a run hands it over
// when it begins (empty once the run has ended).
class KvRunCancel : public KV::Messaging::KvMessageListener<KvRunCancel>
{
public:
    KvRunCancel() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvRunCancel::onSettings); }
    ~KvRunCancel() override { stopListening(); }

    void onSettings(const KV::Messaging::KvMessagePayloadProgressWindowSettings::Message& message)
    {
        m_cancel = message.getPayload().getCancelFunctor();
    }
    bool isOffered() const { return static_cast<bool>(m_cancel); }
    void press() const { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

// Acts at one moment of a run as the window sees it: when the run's state
// has been entered (its start), at the first progress below a half that the
// run shows in the status bar (its middle), or when the run's state is
// left, its work done and the window not yet back at rest (its last moment).
enum class RunMoment
{
    Start,
    Middle,
    Last
};

class KvRunMoment : public KV::StateMachine::KvIStateMachineListener, public KV::Messaging::KvMessageListener<KvRunMoment>
{
public:
    using StatusMessage = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                                   KV::Messaging::KvMessagePayloadUpdateStatusInfo>;

    KvRunMoment() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvRunMoment::onStatus); }
    ~KvRunMoment() override { stopListening(); }

    void at(StateId run, RunMoment moment, std::function<void()> action)
    {
        m_run = run;
        m_moment = moment;
        m_in_run = false;
        m_action = std::move(action);
    }
    bool hasActed() const { return m_action == nullptr; }

    void StateEntry(StateId state, StateMachineClient::EventPtr) override
    {
        if (state != m_run || m_action == nullptr)
            return;
        m_in_run = true;
        if (m_moment == RunMoment::Start)
            act();
    }
    void StateExit(StateId state, StateMachineClient::EventPtr) override
    {
        if (state != m_run || !m_in_run)
            return;
        m_in_run = false;
        if (m_moment == RunMoment::Last)
            act();
    }
    void onStatus(const StatusMessage& message)
    {
        const double progress = message.getPayload().getValue();
        if (m_in_run && m_moment == RunMoment::Middle && progress >= 0.0 && progress <= 50.0)
            act();
    }

private:
    void act() { std::exchange(m_action, nullptr)(); }

    StateId m_run = StateId::DiscLayout;
    RunMoment m_moment = RunMoment::Start;
    bool m_in_run = false;
    std::function<void()> m_action;
};

// Whether the window has taken a press of a button on the tracks tree in,
// and whether a run kept the tree disabled then (its progress window keeps
// the press from the tree: only the desktop's listeners hear it).
class KvPressOnTree : public juce::MouseListener
{
public:
    explicit KvPressOnTree(juce::Component& tree) : m_tree(tree) { juce::Desktop::getInstance().addGlobalMouseListener(this); }
    ~KvPressOnTree() override { juce::Desktop::getInstance().removeGlobalMouseListener(this); }

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (event.eventComponent != &m_tree && !m_tree.isParentOf(event.eventComponent))
            return;
        m_pressed = true;
        m_while_disabled = !m_tree.isEnabled();
    }
    void clear() { m_pressed = m_while_disabled = false; }
    bool wasPressed() const { return m_pressed; }
    bool wasPressedWhileDisabled() const { return m_while_disabled; }

private:
    juce::Component& m_tree;
    bool m_pressed = false;
    bool m_while_disabled = false;
};

class KvMainComponentTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_previous_interaction = KV::UI::KvIUserInteraction::setUserInteraction(m_user);
        m_previous_quit = KV::Lifecycle::KvShutDownHandler::setQuitFunction(
            [this](ApplicationExitCode code) { m_quit_codes.push_back(code); });
        m_main = std::make_unique<KV::Main::MainComponent>();
        // A new empty project with its working folder, as start-up makes it.
        KV::Lifecycle::KvPostInitActions(m_main.get()).postProjectNew();
        ASSERT_TRUE(settledInDiscLayout());
    }

    void TearDown() override
    {
        // A save-then-quit job may still wait: it gives up once shutting down.
        setShuttingDown(true);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [] { return !InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()->hasJobGroup(
                     KV::ThreadPool::KvJobGroupId::StandAlone); },
            std::chrono::seconds(30)));
        // Nothing posted stays undelivered for the next test's idle checks.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
        m_main.reset();
        setShuttingDown(false);
        KV::Lifecycle::KvShutDownHandler::setQuitFunction(m_previous_quit);
        KV::UI::KvIUserInteraction::setUserInteraction(m_previous_interaction);
    }

    static void setShuttingDown(bool value)
    {
        KV::Config::findConfigItem<9>()->set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                            Orlisk::Typewrapper::ChangeSource::Setter);
    }

    static KV::ProjectHandling::KvIProjectState& projectState()
    {
        return *InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    }
    static KV::UI::KvICommandHandler& commands() { return *InterfaceManager().getInterface<KV::UI::KvICommandHandler>(); }
    static KV::StateMachine::KvIStateMachine& stateMachine()
    {
        return *InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    }

    ::testing::AssertionResult settledInDiscLayout()
    {
        if (KV::Test::pumpMessageLoopUntil(
                [this]
                {
                    return stateMachine().getCurrentState() == StateId::DiscLayout && m_main->isLeavingAllowed() &&
                           m_main->isIdle();
                },
                std::chrono::seconds(30)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "state " << KV::Enum::name(stateMachine().getCurrentState()) << ", leaving allowed "
               << m_main->isLeavingAllowed() << ", pending events " << stateMachine().hasPendingEvents(true)
               << ", pending messages " << KV::Messaging::KvMessageHandler::hasPendingMessages();
    }

    // The Generate command run and its groove made, the window settled.
    ::testing::AssertionResult grooveGenerated()
    {
        if (!commands().executeCommand(Id::ProjectGenerate))
            return ::testing::AssertionFailure() << "the Generate command did not run";
        if (!KV::Test::pumpMessageLoopUntil(
                [] { return projectState().hasFlags(ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasAnalysisData); },
                std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "no groove came";
        return settledInDiscLayout();
    }

    // The one enable list the enabler posts for the resting state with these
    // project flags; nothing (and a failure) when it does not come.
    std::optional<KV::Messaging::KvMessagePayloadCommandIdAndBoolList> restingStateList(ProjectStateFlags flags)
    {
        projectState().removeFlag(ProjectStateFlags::HasTrackData);
        projectState().removeFlag(ProjectStateFlags::HasAnalysisData);
        if (flags != ProjectStateFlags{})
            projectState().addFlag(flags);
        KvEnableListRecorder recorder;
        KV::Main::KvCommandEnabler().updateCommandsStateDiscLayout();
        // Other senders' lists (the command handler's) may come as well.
        const auto enablerLists = [&]
        {
            std::vector<KV::Messaging::KvMessagePayloadCommandIdAndBoolList> found;
            for (const auto& list : recorder.lists)
                if (list.getEnabled().size() + list.getDisabled().size() == 58)
                    found.push_back(list);
            return found;
        };
        if (!KV::Test::pumpMessageLoopUntil([&] { return !enablerLists().empty(); }) || !KV::Test::deliverPosted())
        {
            ADD_FAILURE() << "no enable list came";
            return std::nullopt;
        }
        if (enablerLists().size() != 1U)
        {
            ADD_FAILURE() << enablerLists().size() << " enable lists came";
            return std::nullopt;
        }
        return enablerLists().front();
    }

    template <class T>
    T* child()
    {
        for (auto* component : m_main->getChildren())
            if (auto* found = dynamic_cast<T*>(component))
                return found;
        return nullptr;
    }

    static int currentSide()
    {
        return InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->getCurrentSideIndex();
    }

    // Half a second of tone added as the track of side A, in the resting
    // state afterwards; its file, or none when that failed.
    juce::File addHalfSecondTone()
    {
        const juce::File tone = KV::Test::writeToneFile(m_components.home().getChildFile("tone.wav"), 44100 / 2);
        if (!tone.existsAsFile())
            return {};
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{tone});
        const bool added = KV::Test::pumpMessageLoopUntil(
            [] { return projectState().hasFlags(ProjectStateFlags::HasTrackData); }, std::chrono::seconds(30));
        const auto settled = settledInDiscLayout();
        EXPECT_TRUE(settled);
        return added && settled ? tone : juce::File();
    }

    // Sides A and B of half a second of tone each (B's track from
    // "tone-b.wav"), laid out, at 1280 x 853 (the caller shows the window) and
    // with room for one side only: B waits in the working folder, A is shown.
    void twoSidesWithSideBOutOfMemory()
    {
        m_side_budget.emplace(KV::Data::KvSideMemoryBudget::EnvironmentVariable, "1");
        twoSidesOfOneTrack();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(grooveGenerated());
        // Side B in and out again: it waits in its data file now.
        for (const int side : {1, 0})
        {
            KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(side);
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return currentSide() == side; }, std::chrono::seconds(30)));
            ASSERT_TRUE(settledInDiscLayout());
        }
    }

    // Sides A and B of half a second of tone each (B's track from
    // "tone-b.wav"), without groove, side A shown, at 1280 x 853 (the caller
    // shows the window).
    void twoSidesOfOneTrack()
    {
        m_main->setSize(1280, 853);
        m_main->setTopLeftPosition(0, 0);
        const juce::File tone = KV::Test::writeToneFile(m_components.home().getChildFile("tone.wav"), 44100 / 2);
        const juce::File tone_b = KV::Test::writeToneFile(m_components.home().getChildFile("tone-b.wav"), 44100 / 2);
        ASSERT_TRUE(tone.existsAsFile() && tone_b.existsAsFile());
        using KV::StateMachine::KvPoster;
        KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{tone});
        KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::AddSide>>();
        KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{tone_b}, 1, 0);
        const auto sideCount = [] {
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                        KV_SOURCE_LOCATION);
            if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
                return std::make_pair(-1, -1);
            const auto& project = lock.getAccess().getProjectDataConst();
            return std::make_pair(project.getNumSides(),
                                  project.getNumSides() > 1 ? project.getSideRefConst(1).getTrackCount() : 0);
        };
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return sideCount() == std::make_pair(2, 1); },
                                                   std::chrono::seconds(30)));
        ASSERT_TRUE(settledInDiscLayout());
    }

    std::shared_ptr<KV::Test::KvUserInteractionTestDouble> m_user =
        std::make_shared<KV::Test::KvUserInteractionTestDouble>();
    KV::UI::KvIUserInteraction::Ptr m_previous_interaction;
    KV::Lifecycle::KvShutDownHandler::QuitFunction m_previous_quit;
    std::vector<ApplicationExitCode> m_quit_codes;
    std::unique_ptr<KV::Main::MainComponent> m_main;
    std::optional<KV::Test::KvEnvironmentOverride> m_side_budget;
};

// The section bounds at the four sizes, as worked out by hand from the layout
// rules (m = 20, g = 5). -1: a value the reference does not give. At 1280
// wide the side unit is (1280 - 592 - 80) / 5 = 121.6: the tracks take
// trunc(3u) = 364, the issue list trunc(2u) = 243 (above its 240 minimum).
TEST_F(KvMainComponentTest, LaysOutTheSectionsAtTheFourSizes)
{
    struct Box
    {
        int x, y, w, h;
    };
    struct Row
    {
        int width, height;
        Box status, meter, waveform, issues, disc, tracks, preset, transport, analysis;
    };
    constexpr Box any{-1, -1, -1, -1};
    const Row rows[] = {
        {1280, 853, {20, 821, 1240, 30}, {1210, 601, 50, 215}, {15, 601, 1190, 215}, {1017, 20, 243, 506},
         {405, 20, 592, 505}, {20, 20, 364, 506}, {20, 546, 364, 35}, {405, 545, 592, 35}, {1017, 546, 243, 35}},
        {1280, 1000, {20, 968, 1240, 30}, {1210, 601, 50, 362}, {15, 601, 1190, 362}, {1017, 20, 243, 506},
         {405, 20, 592, 505}, {20, 20, 364, 506}, any, any, any},
        {1600, 853, any, {1530, 636, 50, 180}, any, {1225, 20, 355, -1}, {573, 20, 632, 540}, {20, 20, 532, 541},
         any, any, any},
        {2000, 1200, any, {-1, 983, 50, 180}, any, {-1, -1, 352, -1}, {-1, -1, 1038, 887}, any, any, any, any},
    };
    const auto expectBox = [](const juce::Component* component, const Box& box, const std::string& what)
    {
        ASSERT_NE(component, nullptr) << what;
        const auto b = component->getBounds();
        for (const auto& [got, want, field] : {std::tuple{b.getX(), box.x, "x"}, std::tuple{b.getY(), box.y, "y"},
                                               std::tuple{b.getWidth(), box.w, "width"},
                                               std::tuple{b.getHeight(), box.h, "height"}})
            if (want >= 0)
            {
                EXPECT_EQ(got, want) << what << " " << field;
            }
    };
    for (const auto& row : rows)
    {
        m_main->setSize(row.width, row.height);
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height) + " ";
        expectBox(child<KV::UI::KvStatusSection>(), row.status, size + "status bar");
        expectBox(child<KV::UI::KvMeterSection>(), row.meter, size + "level meter");
        expectBox(child<KV::UI::KvWaveformSection>(), row.waveform, size + "waveform");
        expectBox(child<KV::UI::KvAnalysisSection>(), row.issues, size + "issue list");
        expectBox(child<KV::UI::KvRecordSection>(), row.disc, size + "disc view");
        expectBox(child<KV::UI::KvScopeSection>(), row.disc, size + "scope");
        expectBox(child<KV::UI::KvTracksSection>(), row.tracks, size + "tracks tree");
        expectBox(child<KV::UI::KvPresetControlSection>(), row.preset, size + "preset bar");
        expectBox(child<KV::UI::KvTransportControlSection>(), row.transport, size + "transport bar");
        expectBox(child<KV::UI::KvAnalysisControlSection>(), row.analysis, size + "analysis bar");
        expectBox(child<KV::UI::RenderComponent>(), {0, 0, 1, 1}, size + "renderer");
    }
}

// The enable list of the resting state for the three kinds of project; the
// numbers and the two never-enabled commands come from the command table.
TEST_F(KvMainComponentTest, TheRestingStateEnablesTheCommandsOfTheProject)
{
    struct Row
    {
        const char* name;
        ProjectStateFlags flags;
        std::size_t enabled, disabled;
        const char* text;
    };
    const Row rows[] = {
        {"empty project", ProjectStateFlags{}, 18, 40, "Num Cmds Enabled:18, Num Cmds Disabled:40"},
        {"tracks", ProjectStateFlags::HasTrackData, 43, 15, "Num Cmds Enabled:43, Num Cmds Disabled:15"},
        {"tracks and analysis", ProjectStateFlags::HasTrackData | ProjectStateFlags::HasAnalysisData, 56, 2,
         "Num Cmds Enabled:56, Num Cmds Disabled:2"},
    };
    for (const auto& row : rows)
    {
        const auto resting = restingStateList(row.flags);
        ASSERT_TRUE(resting) << row.name;
        const auto& list = *resting;
        EXPECT_EQ(list.getEnabled().size(), row.enabled) << row.name;
        EXPECT_EQ(list.getDisabled().size(), row.disabled) << row.name;
        EXPECT_EQ(list.describe(), row.text) << row.name;
        EXPECT_EQ(list.getEnabled().front(), Id::ApplicationQuit) << row.name;
        for (const auto& ids : {list.getEnabled(), list.getDisabled()})
            for (const auto id : ids)
                EXPECT_LE(static_cast<int>(id), 66) << row.name << ": command " << static_cast<int>(id);
        const auto& off = list.getDisabled();
        for (const auto never : {Id::TransportPlayDigitalMaster, Id::TransportPlayAnalogPreview})
            EXPECT_NE(std::find(off.begin(), off.end(), never), off.end()) << row.name;
    }
    // Applied by the command handler: the last list (tracks and analysis).
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return commands().isCommandEnabled(Id::ProjectExport); }));
    EXPECT_FALSE(commands().isCommandEnabled(Id::TransportPlayAnalogPreview));
}

// The user guide offers no key of a command that the window keeps disabled
// with tracks and analysis data (the two playback sources, which stay off).
TEST_F(KvMainComponentTest, TheUserGuideOffersNoKeyOfACommandThatStaysDisabled)
{
    const auto resting = restingStateList(ProjectStateFlags::HasTrackData | ProjectStateFlags::HasAnalysisData);
    ASSERT_TRUE(resting);
    ASSERT_FALSE(resting->getDisabled().empty());
    const auto guide = keysNamedByTheUserGuide();
    ASSERT_GT(guide.size(), 20U) << "the guide's keys are read";
    auto* mappings = commands().getCommandManager()->getKeyMappings();
    for (const auto id : resting->getDisabled())
        for (const auto& key : mappings->getKeyPressesAssignedToCommand(static_cast<juce::CommandID>(id)))
            EXPECT_EQ(std::count(guide.begin(), guide.end(), key), 0)
                << "the guide offers " << key.getTextDescription() << " for " << KV::Enum::name(id);
}

// Clearing the groove goes through the real state machine: commands off and
// quitting refused (and the user told why) while it processes; back in the
// resting state the empty
// project's commands are on, the groove view and the digital master ticked,
// and a quit is accepted.
TEST_F(KvMainComponentTest, ProcessingRefusesQuittingUntilTheRestingStateReturns)
{
    EXPECT_TRUE(commands().isCommandEnabled(Id::ProjectNew));
    EXPECT_FALSE(commands().isCommandEnabled(Id::ProjectGenerate));

    m_main->handleCommandProjectClear();
    EXPECT_FALSE(m_main->isLeavingAllowed());
    m_main->quitViaFramework();
    EXPECT_TRUE(m_quit_codes.empty()) << "a quit during processing must be refused";
    EXPECT_EQ(busyAnswer(), "Kelvane cannot quit while it is clearing the groove. It cannot be cancelled: wait until "
                            "it has ended, then try again.");

    ASSERT_TRUE(settledInDiscLayout());
    EXPECT_TRUE(commands().isCommandEnabled(Id::ProjectNew));
    EXPECT_TRUE(commands().getCommand(Id::AnalysisShowGrooveView)->isTicked());
    EXPECT_FALSE(commands().getCommand(Id::AnalysisShowScopeView)->isTicked());
    EXPECT_TRUE(commands().getCommand(Id::TransportPlayDigitalMaster)->isTicked());
    EXPECT_FALSE(commands().isCommandEnabled(Id::AnalysisToggleScopeZoom));
    EXPECT_TRUE(child<KV::UI::KvRecordSection>()->isVisible());
    EXPECT_FALSE(child<KV::UI::KvScopeSection>()->isVisible());

    m_main->quitViaFramework();
    EXPECT_EQ(m_quit_codes, std::vector<ApplicationExitCode>{ApplicationExitCode::Success});
}

// Every way to quit while processing runs is refused, and answered: Ctrl+Q
// (over the progress window where one is open: it holds the keyboard) and
// the window's close request, as the framework hands it on, show the user
// what runs and what to do, in the application's own alert; the window stays
// open. The key of another command switched off by the processing (Space,
// Play / Pause) is answered the same way. The groove run offers its progress
// window's cancel button; clearing the groove, a save and changing the tracks
// cannot be cancelled. Once the processing has ended a quit is carried out.
TEST_F(KvMainComponentTest, AQuitRefusedWhileProcessingRunsIsAnswered)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    const juce::File tone = addHalfSecondTone();
    ASSERT_TRUE(tone.existsAsFile());

    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    using KV::ThreadPool::KvJobGroupId;
    const juce::String wait_remedy = "It cannot be cancelled: wait until it has ended, then try again.";
    const juce::String cancel_remedy = "Wait until it has ended, or cancel it with the cancel button of its progress "
                                       "window (or Escape), then try again.";
    struct Row
    {
        const char* name;
        // Holds the processing until the returned object goes.
        std::function<std::shared_ptr<void>()> hold;
        bool progress_window;
        juce::String activity;
        juce::String remedy;
    };
    // A job group held back keeps its run going with its progress window open.
    const auto hold_group = [pool](KvJobGroupId group)
    {
        pool->inhibitJobGroupStart({group}, false);
        return std::shared_ptr<void>(nullptr, [pool, group](void*) { pool->uninhibitJobGroupStart({group}); });
    };
    const auto hold_lock = [] { return std::make_shared<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Write); };
    const Row rows[] = {
        {"groove run",
         [&]
         {
             auto held = hold_group(KvJobGroupId::GrooveProcessing);
             EXPECT_TRUE(commands().executeCommand(Id::ProjectGenerate));
             return held;
         },
         true, "generating the groove", cancel_remedy},
        {"clearing the groove",
         [&]
         {
             std::shared_ptr<void> held = hold_lock();
             EXPECT_TRUE(commands().executeCommand(Id::ProjectClear));
             return held;
         },
         false, "clearing the groove", wait_remedy},
        {"save",
         [&]
         {
             auto held = hold_group(KvJobGroupId::SaveProjectBundle);
             m_user->chooseProjectFile(m_components.home().getChildFile("busy.groove"));
             EXPECT_TRUE(commands().executeCommand(Id::ProjectSave));
             return held;
         },
         true, "saving the project", wait_remedy},
        {"adding tracks",
         [&]
         {
             std::shared_ptr<void> held = hold_lock();
             KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{tone});
             return held;
         },
         false, "changing the tracks and sides", wait_remedy},
    };
    const juce::String title = "Kelvane Is Busy";
    const juce::KeyPress quit_key('q', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress play_key(juce::KeyPress::spaceKey);
    auto& tree = m_main->getTracksSection().treeView();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto held = row.hold();
        // Under way: its progress window open, or the commands off.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return row.progress_window ? progressWindow() != nullptr : !m_main->isLeavingAllowed(); },
            std::chrono::seconds(30)));
        struct Way
        {
            const char* name;
            std::function<void()> ask;
            juce::String message;
        };
        const Way ways[] = {
            {"Ctrl+Q", [&] { KV::Test::pressKey(tree, quit_key); },
             "Kelvane cannot quit while it is " + row.activity + ". " + row.remedy},
            {"window close", [&] { m_main->quitViaFramework(); },
             "Kelvane cannot quit while it is " + row.activity + ". " + row.remedy},
            {"Space", [&] { KV::Test::pressKey(tree, play_key); },
             "\"Play / Pause\" cannot be used while Kelvane is " + row.activity + ". " + row.remedy},
        };
        for (const auto& way : ways)
        {
            SCOPED_TRACE(way.name);
            m_quit_codes.clear();
            way.ask();
            if (row.progress_window && std::string(way.name) == "Ctrl+Q")
            {
                // The answer over the progress window, as the user sees it.
                juce::AlertWindow* busy = nullptr;
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (busy = alertTitled(title)) != nullptr; }));
                const auto screen = KV::Test::captureWhenScreenShows(*busy);
                KV::Test::writeArtefact(screen, "busy_answer_" + juce::String(row.name).replace(" ", "_") + ".png");
                EXPECT_TRUE(KV::Test::showsComponent(screen, *busy));
            }
            EXPECT_EQ(busyAnswer(), way.message);
            EXPECT_TRUE(m_quit_codes.empty()) << "refused";
            EXPECT_TRUE(window.isShowing());
            EXPECT_FALSE(m_main->isLeavingAllowed());
        }
        held.reset();
        ASSERT_TRUE(settledInDiscLayout());
        EXPECT_EQ(progressWindow(), nullptr);
    }
    // At rest the quit goes on (nothing unsaved is asked about here).
    projectState().addFlag(ProjectStateFlags::IsSaved);
    KV::Test::pressKey(tree, quit_key);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_quit_codes.empty(); }));
    EXPECT_EQ(m_quit_codes, std::vector<ApplicationExitCode>{ApplicationExitCode::Success});
    EXPECT_EQ(alertTitled(title), nullptr);
}

// The busy answer to Ctrl+S during a real groove run: every button of the box
// lies whole inside it and on the screen, wherever the window stands (the box
// is centred on the disc, so a disc near the screen's edge puts it there),
// and the box closes by itself when the run it names has ended.
TEST_F(KvMainComponentTest, TheBusyAnswerShowsItsButtonWholeAndClosesWhenTheRunEnds)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    ASSERT_TRUE(addHalfSecondTone().existsAsFile());

    // Its job group held back, the run stays under way with its progress window open.
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    pool->inhibitJobGroupStart({KV::ThreadPool::KvJobGroupId::GrooveProcessing}, false);
    std::shared_ptr<void> run_held(nullptr, [pool](void*)
                                   { pool->uninhibitJobGroupStart({KV::ThreadPool::KvJobGroupId::GrooveProcessing}); });
    KvRunWatch watch;
    ASSERT_TRUE(commands().executeCommand(Id::ProjectGenerate));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return progressWindow() != nullptr; }, std::chrono::seconds(30)));

    const auto screen_area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto disc = m_main->getRecordSection().getBoundsInParent().getCentre();
    struct Case
    {
        const char* name;
        juce::Point<int> disc_centre;
    };
    const Case cases[] = {{"middle", screen_area.getCentre()},
                          {"bottom_right", screen_area.getBottomRight() - juce::Point<int>(60, 40)}};
    auto& tree = m_main->getTracksSection().treeView();
    juce::AlertWindow* busy = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        window.setTopLeftPosition(c.disc_centre - disc);
        ASSERT_TRUE(KV::Test::pressKeysThroughXServer(tree, {"Control_L", "s"}));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (busy = alertTitled("Kelvane Is Busy")) != nullptr; }));
        EXPECT_TRUE(KV::Test::alertMessage(*busy).startsWith("\"Save\" cannot be used while Kelvane is generating the groove."))
            << KV::Test::alertMessage(*busy);
        const auto screen = KV::Test::captureWhenScreenShows(*busy);
        const auto box = busy->getScreenBounds();
        KV::Test::writeArtefact(screen, juce::String("busy_answer_ctrl_s_") + c.name + ".png");
        KV::Test::writeArtefact(screen.getClippedImage(box), juce::String("busy_answer_ctrl_s_") + c.name + "_box.png");
        EXPECT_TRUE(KV::Test::showsComponent(screen, *busy));
        EXPECT_TRUE(screen_area.contains(box)) << box.toString() << " on " << screen_area.toString();

        // The window the X server shows is the box's own size.
        auto* peer = busy->getPeer();
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(peer->getBounds().getWidth(), box.getWidth());
        EXPECT_EQ(peer->getBounds().getHeight(), box.getHeight());
        const auto buttons = KV::Test::childrenOfType<juce::TextButton>(*busy);
        ASSERT_EQ(buttons.size(), 1U);
        for (auto* button : buttons)
        {
            SCOPED_TRACE(button->getButtonText().toStdString());
            EXPECT_TRUE(busy->getLocalBounds().contains(button->getBounds())) << button->getBounds().toString();
            const auto on_screen = button->getScreenBounds();
            EXPECT_TRUE(box.contains(on_screen)) << on_screen.toString() << " in " << box.toString();
            // The screen shows the whole button as it paints itself.
            const auto snapshot = button->createComponentSnapshot(button->getLocalBounds(), false, 1.0f);
            const auto shown = screen.getClippedImage(on_screen);
            ASSERT_EQ(shown.getBounds(), snapshot.getBounds()) << "the button lies beyond the screen";
            EXPECT_LE(KV::Test::countDifferingPixels(shown, snapshot), on_screen.getWidth() * on_screen.getHeight() / 50);
            // With room between it and the box's edges.
            EXPECT_GE(box.getRight() - on_screen.getRight(), 2);
            EXPECT_GE(box.getBottom() - on_screen.getBottom(), 2);
        }
        if (&c != &cases[std::size(cases) - 1])
        {
            const juce::Component::SafePointer<juce::AlertWindow> closing(busy);
            ASSERT_TRUE(KV::Test::pressButton(*busy, "Ok"));
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return closing == nullptr || !closing->isShowing(); }));
        }
    }

    // The run goes on and ends; the box that named it closes without input.
    const juce::Component::SafePointer<juce::AlertWindow> answer(busy);
    run_held.reset();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return watch.returnedWith(EventId::GrooveProcessingDidFinish); },
                                               std::chrono::seconds(60)));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return answer == nullptr || !answer->isShowing(); }))
        << "the busy answer stays open after the run";
    EXPECT_EQ(alertTitled("Kelvane Is Busy"), nullptr);
    ASSERT_TRUE(settledInDiscLayout());
}

// After a change of the tracks the stale groove is offered for reprocessing
// only when tracks remain and only after tracks processing.
TEST_F(KvMainComponentTest, AskingAboutTheStaleGrooveFollowsTheEventAndTheTracks)
{
    struct Row
    {
        const char* name;
        EventId event;
        bool has_tracks;
        bool answer_process;
        bool asked;
        bool clearing; // ProjectClear ran (it forbids leaving at once)
    };
    const Row rows[] = {
        {"tracks processed, answer Clear", EventId::TracksProcessingDidFinish, true, false, true, true},
        {"tracks processed, answer Process", EventId::TracksProcessingDidFinish, true, true, true, false},
        {"last track removed", EventId::TracksProcessingDidFinish, false, false, false, false},
        {"groove processed", EventId::GrooveProcessingDidFinish, true, false, false, false},
    };
    for (const auto& row : rows)
    {
        ASSERT_TRUE(settledInDiscLayout()) << row.name;
        auto user = std::make_shared<KV::Test::KvUserInteractionTestDouble>();
        user->answerGrooveMustUpdate(row.answer_process);
        KV::UI::KvIUserInteraction::setUserInteraction(user);
        projectState().addFlag(ProjectStateFlags::GrooveNeedsUpdate | ProjectStateFlags::HasAnalysisData);
        if (row.has_tracks)
            projectState().addFlag(ProjectStateFlags::HasTrackData);
        else
            projectState().removeFlag(ProjectStateFlags::HasTrackData);
        StateMachineClient::EventPtr event;
        if (row.event == EventId::TracksProcessingDidFinish)
            event = std::make_shared<KV::StateMachine::KvEvent<EventId::TracksProcessingDidFinish>>();
        else
            event = std::make_shared<KV::StateMachine::KvEvent<EventId::GrooveProcessingDidFinish>>();
        m_main->StateEntry(StateId::DiscLayout, event);
        KV::Test::pumpMessageLoopUntil([&] { return !user->questions().empty(); }, std::chrono::milliseconds(500));
        const auto questions = user->questions();
        EXPECT_EQ(std::count(questions.begin(), questions.end(), "GrooveMustUpdate"), row.asked ? 1 : 0) << row.name;
        if (row.clearing)
        {
            EXPECT_FALSE(m_main->isLeavingAllowed()) << row.name << ": ProjectClear did not run";
        }
        projectState().removeFlag(ProjectStateFlags::GrooveNeedsUpdate);
        projectState().removeFlag(ProjectStateFlags::HasAnalysisData);
        projectState().removeFlag(ProjectStateFlags::HasTrackData);
        KV::UI::KvIUserInteraction::setUserInteraction(m_user);
    }
    ASSERT_TRUE(settledInDiscLayout());
}

// A drop is taken only while ProjectOpen is enabled, and only for a first
// file that is an absolute path of an existing project file.
TEST_F(KvMainComponentTest, AcceptsADropOfAProjectFileOnlyWhileOpeningIsPossible)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kv_drop_" +
                                                                                               juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    const auto project = folder.getChildFile("disc.groove");
    const auto other = folder.getChildFile("notes.txt");
    ASSERT_TRUE(project.replaceWithText("x"));
    ASSERT_TRUE(other.replaceWithText("x"));
    ASSERT_TRUE(folder.getChildFile("folder.groove").createDirectory());
    struct Row
    {
        const char* name;
        juce::StringArray files;
        bool open_enabled;
        bool accepted;
    };
    const Row rows[] = {
        {"project file", {project.getFullPathName()}, true, true},
        {"project file then another file", {project.getFullPathName(), other.getFullPathName()}, true, true},
        {"other file first", {other.getFullPathName(), project.getFullPathName()}, true, false},
        {"project file while opening is disabled", {project.getFullPathName()}, false, false},
        {"missing project file", {folder.getChildFile("gone.groove").getFullPathName()}, true, false},
        {"folder named like a project", {folder.getChildFile("folder.groove").getFullPathName()}, true, false},
        {"relative path", {"disc.groove"}, true, false},
        {"nothing", {}, true, false},
    };
    using Handler = KV::UI::KvCommandHandler;
    for (const auto& row : rows)
    {
        KV::Messaging::KvMessageHandler::postMessageAsync(new Handler::MessageChangeCommandEnabled(
            KV::Messaging::KvMessagePayloadCommandIdAndBool(Id::ProjectOpen, row.open_enabled)));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return commands().isCommandEnabled(Id::ProjectOpen) == row.open_enabled; }));
        EXPECT_EQ(m_main->isInterestedInFileDrag(row.files), row.accepted) << row.name;
    }
    m_main->fileDragEnter({project.getFullPathName()}, 0, 0);
    EXPECT_TRUE(m_main->isFileDragOver());
    m_main->fileDragExit({project.getFullPathName()});
    EXPECT_FALSE(m_main->isFileDragOver());
    folder.deleteRecursively();
}

// Every way a request to quit can go, in one table: whether leaving is
// allowed, whether the project is saved, the skip flag, the answer to "Save
// Project?", the save chooser and whether the save works.
TEST_F(KvMainComponentTest, TheShutDownHandlerQuitsOnlyWithoutLosingTheProject)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kv_quit_" +
                                                                                               juce::Uuid().toString());
    // A save into "locked" fails even for root: it is a file, not a folder.
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("locked").replaceWithText("not a folder"));
    enum class Chooser
    {
        NotAsked,
        Cancelled,
        Writable,
        Unwritable
    };
    struct Row
    {
        const char* name;
        bool leaving_allowed;
        bool saved;
        bool skip_check;
        KvUserResponse answer;
        Chooser chooser;
        std::optional<ApplicationExitCode> quit; // empty: the application keeps running
        bool asked;
    };
    const Row rows[] = {
        {"processing", false, true, false, KvUserResponse::No, Chooser::NotAsked, std::nullopt, false},
        {"saved project", true, true, false, KvUserResponse::Cancel, Chooser::NotAsked, ApplicationExitCode::Success,
         false},
        {"unsaved, Cancel", true, false, false, KvUserResponse::Cancel, Chooser::NotAsked, std::nullopt, true},
        {"unsaved, Don't Save", true, false, false, KvUserResponse::No, Chooser::NotAsked, ApplicationExitCode::Success,
         true},
        {"unsaved, Save, chooser cancelled", true, false, false, KvUserResponse::Yes, Chooser::Cancelled, std::nullopt,
         true},
        {"unsaved, Save, save fails", true, false, false, KvUserResponse::Yes, Chooser::Unwritable, std::nullopt, true},
        {"unsaved, Save, saved", true, false, false, KvUserResponse::Yes, Chooser::Writable,
         ApplicationExitCode::Success, true},
        {"unsaved, error quit", true, false, true, KvUserResponse::Cancel, Chooser::NotAsked,
         ApplicationExitCode::InternalError, false},
    };
    int file_number = 0;
    for (const auto& row : rows)
    {
        ASSERT_TRUE(settledInDiscLayout()) << row.name;
        m_quit_codes.clear();
        auto user = std::make_shared<KV::Test::KvUserInteractionTestDouble>();
        user->answerThreeButtonQuestions(row.answer);
        const auto file_name = "disc" + juce::String(++file_number) + ".groove";
        if (row.chooser == Chooser::Writable)
            user->chooseProjectFile(folder.getChildFile(file_name));
        if (row.chooser == Chooser::Unwritable)
            user->chooseProjectFile(folder.getChildFile("locked").getChildFile(file_name));
        KV::UI::KvIUserInteraction::setUserInteraction(user);
        if (row.saved)
            projectState().addFlag(ProjectStateFlags::IsSaved);
        else
            projectState().removeFlag(ProjectStateFlags::IsSaved);
        if (!row.leaving_allowed)
            m_main->StateEntry(StateId::GrooveProcessing, nullptr);

        const auto exit_code = row.skip_check ? ApplicationExitCode::InternalError : ApplicationExitCode::Success;
        KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Lifecycle::KvShutDownHandler::MessageShutDownApplication(
            exit_code, row.skip_check ? "ErrorOccurred" : "UserQuitViaMenu", row.skip_check));
        if (row.quit)
        {
            EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !m_quit_codes.empty(); },
                                                       std::chrono::seconds(60)))
                << row.name;
        }
        // The save (if any) has ended and its job has given up or posted.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&]
            {
                return !InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()->hasJobGroup(
                           KV::ThreadPool::KvJobGroupId::StandAlone) &&
                       m_main->isIdle() && stateMachine().getCurrentState() == StateId::DiscLayout;
            },
            std::chrono::seconds(60)))
            << row.name;
        ASSERT_TRUE(KV::Test::deliverPosted()) << row.name;
        // The refusal of the user's own request says why; no other request is refused.
        EXPECT_EQ(alertTitled("Kelvane Is Busy") != nullptr, !row.leaving_allowed) << row.name;
        if (!row.leaving_allowed)
        {
            EXPECT_TRUE(busyAnswer().startsWith("Kelvane cannot quit while it is ")) << row.name;
        }
        if (row.quit)
            EXPECT_EQ(m_quit_codes, std::vector<ApplicationExitCode>{*row.quit}) << row.name;
        else
            EXPECT_TRUE(m_quit_codes.empty()) << row.name;
        const auto questions = user->questions();
        EXPECT_EQ(std::count(questions.begin(), questions.end(), "SaveChanges"), row.asked ? 1 : 0) << row.name;
        if (row.chooser == Chooser::Writable)
        {
            EXPECT_TRUE(folder.getChildFile(file_name).existsAsFile()) << row.name;
        }
        if (!row.leaving_allowed)
            m_main->StateEntry(StateId::DiscLayout, nullptr);
        setShuttingDown(false);
        KV::UI::KvIUserInteraction::setUserInteraction(m_user);
    }
    folder.deleteRecursively();
}

// An error cleared in an unattended run ends it with the error's exit code,
// except while the error-handling self-test raises errors on purpose.
TEST_F(KvMainComponentTest, AnErrorEndsAnUnattendedRunUnlessTheErrorHandlingTestRaisedIt)
{
    auto* item = KV::Config::findConfigItem<23>();
    ASSERT_NE(item, nullptr);
    auto* test_manager = InterfaceManager().getInterface<KV::Test::KvITestManager>();
    ASSERT_NE(test_manager, nullptr);
    const auto set_unattended = [item](bool value) {
        item->set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
    };
    set_unattended(true);
    for (const bool error_handling_test : {true, false})
    {
        SCOPED_TRACE(error_handling_test);
        m_quit_codes.clear();
        test_manager->setErrorHandlingTestRunning(error_handling_test);
        const auto error = KV::ErrorHandling::KvErrorFactory::createErrorData<KV::ErrorHandling::ErrorCode::File::Delete>(
            KV_SOURCE_LOCATION, std::string("/tmp/kv-unattended"));
        KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Main::MainComponent::MessageClearingError(error));
        if (error_handling_test)
        {
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
            EXPECT_TRUE(m_quit_codes.empty());
        }
        else
        {
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_quit_codes.empty(); }));
            EXPECT_EQ(m_quit_codes.size(), 1u);
        }
    }
    test_manager->setErrorHandlingTestRunning(false);
    set_unattended(false);
}

// A quit that must not ask (an error in an unattended run) and comes while
// the application processes is not lost: it is carried out once the
// resting state returns.
TEST_F(KvMainComponentTest, AQuitWithoutQuestionRefusedDuringProcessingComesBackLater)
{
    m_main->StateEntry(StateId::GrooveProcessing, nullptr);
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Lifecycle::KvShutDownHandler::MessageShutDownApplication(
        ApplicationExitCode::InternalError, "ErrorOccurred", true));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_main->isIdle(); }));
    EXPECT_TRUE(m_quit_codes.empty());
    m_main->StateEntry(StateId::DiscLayout, nullptr);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_quit_codes.empty(); }));
    EXPECT_EQ(m_quit_codes, std::vector<ApplicationExitCode>{ApplicationExitCode::InternalError});
}

// Once a quit is under way, a later request leaves its exit code alone: an
// error that ends an unattended run is not turned into a success by the
// test run's own quit coming after it.
TEST_F(KvMainComponentTest, AQuitUnderWayKeepsItsExitCode)
{
    projectState().addFlag(ProjectStateFlags::IsSaved);
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Lifecycle::KvShutDownHandler::MessageShutDownApplication(
        ApplicationExitCode::AssertionFailed, "ErrorOccurred", true));
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Lifecycle::KvShutDownHandler::MessageShutDownApplication(
        ApplicationExitCode::Success, "FunctionalityTestCommandLine", true));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(m_quit_codes, std::vector<ApplicationExitCode>{ApplicationExitCode::AssertionFailed});
}

// A quit stores the main component's size and screen position in the
// application settings and their file; with the write lock held elsewhere
// the quit goes on without them.
TEST_F(KvMainComponentTest, QuittingStoresTheWindowGeometryWhenTheLockIsFree)
{
    projectState().addFlag(ProjectStateFlags::IsSaved);
    const auto settings_file =
        KV::Util::KvFile::getUserDataDirectory().getChildFile(KV::Util::KvFile::ApplicationSettingsFilename);
    settings_file.deleteFile();
    m_main->setBounds(33, 44, 1300, 900);
    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        m_main->getShutDownHandler().shutdownInitiated(ApplicationExitCode::Success, "UserQuitViaMenu", false);
        EXPECT_EQ(m_quit_codes.size(), 1U);
        EXPECT_FALSE(settings_file.existsAsFile());
    }
    setShuttingDown(false);
    m_main->getShutDownHandler().shutdownInitiated(ApplicationExitCode::Success, "UserQuitViaMenu", false);
    EXPECT_EQ(m_quit_codes.size(), 2U);
    ASSERT_TRUE(settings_file.existsAsFile());
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
    const auto& general = lock.getAccess().getApplicationSettingsConst().m_general_settings;
    EXPECT_EQ(general.m_window_size_width.get(), 1300);
    EXPECT_EQ(general.m_window_size_height.get(), 900);
    EXPECT_EQ(general.m_window_position_x.get(), 33);
    EXPECT_EQ(general.m_window_position_y.get(), 44);
    const auto text = settings_file.loadFileAsString();
    EXPECT_TRUE(text.contains("1300") && text.contains("900")) << text;
}

// The title names the program, the project and its file; with the write
// lock held elsewhere it is only tried and left as it was.
TEST_F(KvMainComponentTest, TheWindowTitleIsOnlyTriedUnderTheLock)
{
    juce::Component window;
    window.addChildComponent(*m_main);
    window.setName("unchanged");
    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        m_main->updateWindowState();
        EXPECT_EQ(window.getName(), "unchanged");
    }
    m_main->updateWindowState();
    EXPECT_TRUE(window.getName().startsWith("Kelvane")) << window.getName();
    EXPECT_TRUE(window.getName().contains(juce::String(" ") + juce::String::charToString(0x2013) + " "))
        << window.getName();
    window.removeChildComponent(m_main.get());
}

// Below the limit (configuration item 1, in units of 10^9 bytes) the resting
// state warns once per run, in a modal box naming the temporary-data folder;
// later entries into the resting state stay quiet.
TEST_F(KvMainComponentTest, LimitedDiskSpaceIsWarnedOncePerRun)
{
    auto* limit = KV::Config::findConfigItem<1>();
    // No volume has 10^18 bytes free.
    limit->set(1'000'000'000ULL, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    const StateMachineClient::EventPtr groove_finished =
        std::make_shared<KV::StateMachine::KvEvent<EventId::GrooveProcessingDidFinish>>();
    juce::String title;
    juce::String message;
    {
        KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); },
                                            juce::KeyPress(juce::KeyPress::returnKey));
        answerer.inspectBeforeAnswering(
            [&](juce::Component& alert)
            {
                title = alert.getName();
                message = KV::Test::alertMessage(dynamic_cast<juce::AlertWindow&>(alert));
            });
        m_main->StateEntry(StateId::DiscLayout, groove_finished);
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return answerer.hasAnswered(); }, std::chrono::seconds(30)));
    }
    EXPECT_EQ(title, "Limited Disk Space");
    const auto folder = KV::Util::KvFile::getTempDataDirectory().getFullPathName();
    EXPECT_EQ(message, "Available disk space in:\n" + folder +
                           "\nis below 1000000000 GB. This might affect working with larger projects.");

    // A second box would be answered too, not hang the test.
    KV::Test::KvDialogAnswerer second([] { return KV::Test::findAlertWindow(); },
                                      juce::KeyPress(juce::KeyPress::returnKey));
    m_main->StateEntry(StateId::DiscLayout, groove_finished);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
    EXPECT_FALSE(second.hasAnswered());
    limit->set(0ULL, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
}

// Quitting with an unsaved project asks "Save Project?" in the application's
// real alert over the window; Escape answers Cancel and the application stays.
TEST_F(KvMainComponentTest, QuittingAnUnsavedProjectAsksInTheRealAlert)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::UI::KvIUserInteraction::setUserInteraction(nullptr);
    ASSERT_NE(KV::UI::KvIUserInteraction::getUserInteraction(), nullptr);
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    // As the main window's content: at the window's origin.
    m_main->setTopLeftPosition(0, 0);
    projectState().removeFlag(ProjectStateFlags::IsSaved);
    juce::String message;
    juce::Image screen;
    KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); },
                                        juce::KeyPress(juce::KeyPress::escapeKey));
    answerer.inspectBeforeAnswering(
        [&](juce::Component& alert)
        {
            message = KV::Test::alertMessage(dynamic_cast<juce::AlertWindow&>(alert));
            // Once the alert is painted over the disc view, the window around it.
            const auto centre = m_main->getRecordSection().getScreenBounds().getCentre();
            screen = KV::Test::captureRootWindowWhen(
                [&](const juce::Image& shot)
                {
                    return !KV::Test::isNearColour(shot.getPixelAt(centre.x, centre.y), juce::Colour(0xFF1B1B1B)) &&
                           KV::Test::isNearColour(shot.getPixelAt(window.getScreenX() + 10, window.getScreenY() + 840),
                                                  juce::Colour(0xFF1B1B1B));
                });
            KV::Test::writeArtefact(screen, "save_project_at_quit.png");
        });
    m_main->quitViaFramework();
    EXPECT_TRUE(answerer.hasAnswered());
    EXPECT_TRUE(m_quit_codes.empty()) << "Cancel keeps the application running";
    EXPECT_EQ(message, "Your project has unsaved changes. Do you want to save it now?");
    ASSERT_TRUE(screen.isValid());
    // The alert lies over the disc view's middle, the window's background around it.
    const auto centre = m_main->getRecordSection().getScreenBounds().getCentre();
    EXPECT_FALSE(KV::Test::isNearColour(screen.getPixelAt(centre.x, centre.y), juce::Colour(0xFF1B1B1B)));
    EXPECT_TRUE(KV::Test::isNearColour(screen.getPixelAt(window.getScreenX() + 10, window.getScreenY() + 840),
                                       juce::Colour(0xFF1B1B1B)));
    KV::UI::KvIUserInteraction::setUserInteraction(m_user);
}

// A display's area on screen once its paint has settled: two captures alike.
juce::Image settledScreenArea(juce::Rectangle<int> area)
{
    juce::Image last = KV::Test::captureScreenArea(area);
    juce::Image now;
    KV::Test::pumpMessageLoopUntil(
        [&]
        {
            now = KV::Test::captureScreenArea(area);
            const bool alike = KV::Test::countChangedPixels(last, now, 0) == 0;
            last = now;
            return alike;
        },
        std::chrono::seconds(10));
    return now;
}

// The displays that follow the project show each change on screen, not only
// in their state: added tracks appear in the tracks tree, the waveform and the
// status bar; while the side plays the level meter lights and the time
// display runs. Each display's area is captured before the change and then
// polled until enough of its pixels changed.
TEST_F(KvMainComponentTest, TheDisplaysShowNewDataOnScreen)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    const juce::File tone = KV::Test::writeToneFile(m_components.home().getChildFile("tone.wav"), 3 * 44100);
    ASSERT_TRUE(tone.existsAsFile());

    struct Display
    {
        const char* name;
        juce::Component* component;
        int min_changed;
        juce::Image before;
    };
    const auto check = [](std::vector<Display>& displays, const std::function<void()>& change)
    {
        for (auto& display : displays)
            display.before = settledScreenArea(display.component->getScreenBounds());
        change();
        for (const auto& display : displays)
        {
            const auto result = KV::Test::waitForScreenChange(display.component->getScreenBounds(), display.before,
                                                              display.min_changed, std::chrono::seconds(20));
            KV::Test::writeArtefact(display.before, juce::String("follows_") + display.name + "_before.png");
            KV::Test::writeArtefact(result.after, juce::String("follows_") + display.name + "_after.png");
            EXPECT_TRUE(result.changed) << display.name << ": " << result.changed_pixels << " pixels changed";
        }
    };

    std::vector<Display> after_adding{{"tracks", &m_main->getTracksSection(), 100, {}},
                                      {"waveform", &m_main->getWaveformSection(), 200, {}},
                                      {"status", child<KV::UI::KvStatusSection>(), 20, {}}};
    check(after_adding,
          [&]
          {
              KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(
                  juce::Array<juce::File>{tone});
              ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
                  [] { return projectState().hasFlags(ProjectStateFlags::HasTrackData); }, std::chrono::seconds(30)));
              ASSERT_TRUE(settledInDiscLayout());
          });

    std::vector<Display> while_playing{{"meter", child<KV::UI::KvMeterSection>(), 40, {}},
                                       {"time", child<KV::UI::KvTransportControlSection>(), 10, {}}};
    // A third of a second plays, then the device holds: the side goes on
    // playing with the meter's last reading, however long the screen takes
    // to show it, and cannot reach its end first.
    KV::Test::KvHeldAudio held;
    check(while_playing,
          [&held]
          {
              ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
                  [] { return commands().isCommandEnabled(Id::TransportTogglePlayback); }));
              ASSERT_TRUE(commands().executeCommand(Id::TransportTogglePlayback));
              ASSERT_TRUE(held.play(30));
          });
    ASSERT_TRUE(commands().executeCommand(Id::TransportTogglePlayback));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [] { return !InterfaceManager().getInterface<KvIAudioController>()->isPlaying(); }));
}

// Saving writes the project and nothing else: the play position (set to
// 00:15.000 as the transport's time field sets it), the zoomed waveform's
// view and the selected track stay as they were, for the first Save (which
// asks for a file), a Save of a changed project and Save As, each given by
// its key.
TEST_F(KvMainComponentTest, SavingLeavesThePlayPositionTheViewAndTheSelection)
{
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    const int rate = 44100;
    juce::Array<juce::File> tones;
    for (const auto* name : {"first.wav", "second.wav"})
        tones.add(KV::Test::writeToneFile(m_components.home().getChildFile(name), 10 * rate));
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(tones);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return projectState().hasFlags(ProjectStateFlags::HasTrackData); },
                                               std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());

    // The second track chosen in the tracks panel.
    auto& tree = m_main->getTracksSection().treeView();
    KV::UI::KvTracksTreeViewComponentTrack* second_row = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&]
        {
            auto* side = tree.getRootItem() != nullptr && tree.getRootItem()->getNumSubItems() > 0
                             ? tree.getRootItem()->getSubItem(0)
                             : nullptr;
            auto* item = side != nullptr && side->getNumSubItems() > 1 ? side->getSubItem(1) : nullptr;
            second_row = dynamic_cast<KV::UI::KvTracksTreeViewComponentTrack*>(
                KV::UI::KvTracksTreeView::getRowComponent(tree, item));
            return second_row != nullptr && second_row->isShowing();
        }));
    KV::Test::clickMouse(*second_row, second_row->titleLabel().getBounds().getCentre());
    ASSERT_TRUE(settledInDiscLayout());
    const auto selected_track = [&tree]() -> int
    {
        auto* item = tree.getNumSelectedItems() == 1 ? tree.getSelectedItem(0) : nullptr;
        return item != nullptr && item->getParentItem() != tree.getRootItem() ? item->getIndexInParent() : -1;
    };
    ASSERT_EQ(selected_track(), 1);

    // The waveform zoomed in, then the play position moved to 00:15.000.
    auto& waveform = m_main->getWaveformSection();
    // The zoom buttons take clicks once the overviews are drawn.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return waveform.getZoomInButton().isShowing() && waveform.getZoomInButton().isEnabled(); },
        std::chrono::seconds(30)));
    for (int i = 0; i < 2; ++i)
        KV::Test::clickMouse(waveform.getZoomInButton());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return waveform.getZoomLevel() < 0.95; }));
    auto* transport = child<KV::UI::KvTransportControlSection>();
    ASSERT_NE(transport, nullptr);
    const auto labels = KV::Test::childrenOfType<KV::UI::KvValueLabel>(*transport);
    ASSERT_EQ(labels.size(), 1u);
    auto& time = *labels.front();
    // Set as the time field sets a typed time. Typing into the field is the
    // transport's own test; in the whole window its in-place editor once
    // closed by itself under load, which is not what this test is about.
    auto* audio = InterfaceManager().getInterface<KvIAudioController>();
    audio->setPlayheadPosition(15 * rate);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return time.getText() == "00:15.000"; }));
    ASSERT_TRUE(settledInDiscLayout());
    ASSERT_EQ(audio->getPlayheadPosition(), 15 * rate);
    const int view_start = waveform.getViewStart();
    const int visible = waveform.getVisibleSamples();
    // Away from the start, so that a view following a rewind would show.
    ASSERT_GT(view_start, 0);
    ASSERT_LT(visible, waveform.getTotalSamples());

    struct Row
    {
        const char* name;
        juce::KeyPress key;
        const char* chosen_file; // "" when no file is asked for
        bool changed;
    };
    const juce::KeyPress save('s', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress save_as('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const Row rows[] = {
        {"first save", save, "first.groove", false},
        {"save of a changed project", save, "", true},
        {"save as", save_as, "second.groove", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const juce::File file = m_components.home().getChildFile(row.chosen_file);
        const bool asks = file != m_components.home();
        if (asks)
            m_user->chooseProjectFile(file);
        if (row.changed)
            projectState().removeFlag(ProjectStateFlags::IsSaved);
        KV::Test::pressKey(tree, row.key);
        // Written, and the project a saved one in its file.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&]
            {
                return projectState().hasFlags(ProjectStateFlags::IsSaved) &&
                       !projectState().hasFlags(ProjectStateFlags::IsTemporary) && (!asks || file.existsAsFile());
            },
            std::chrono::seconds(60)));
        ASSERT_TRUE(settledInDiscLayout());

        EXPECT_EQ(audio->getPlayheadPosition(), 15 * rate);
        EXPECT_EQ(time.getText(), juce::String("00:15.000"));
        EXPECT_EQ(waveform.getViewStart(), view_start);
        EXPECT_EQ(waveform.getVisibleSamples(), visible);
        EXPECT_TRUE(waveform.getPlayhead().isVisible());
        EXPECT_EQ(selected_track(), 1);
    }
}

// Ctrl+G on a saved project asks the groove run only for what is out of
// date. With nothing out of date every step is skipped and the project stays
// as saved: Ctrl+Q then quits without asking. A groove made out of date
// after the save (a layout setting applied) is laid out again, and the
// project then holds what its file does not: Ctrl+Q asks to save it.
TEST_F(KvMainComponentTest, GeneratingChangesTheSavedProjectOnlyWhenSomethingWasOutOfDate)
{
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    ASSERT_TRUE(addHalfSecondTone().existsAsFile());
    ASSERT_TRUE(commands().executeCommand(Id::ProjectGenerate));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [] { return projectState().hasFlags(ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasAnalysisData); },
        std::chrono::seconds(60)));
    ASSERT_TRUE(settledInDiscLayout());

    struct Row
    {
        const char* name;
        bool settings_changed_after_save;
        bool asks_at_quit;
    };
    const Row rows[] = {{"groove up to date", false, false}, {"layout setting applied after the save", true, true}};
    const juce::KeyPress save('s', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress generate('g', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress quit('q', juce::ModifierKeys::commandModifier, 0);
    auto& tree = m_main->getTracksSection().treeView();
    m_user->chooseProjectFile(m_components.home().getChildFile("saved.groove"));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.settings_changed_after_save)
        {
            // As the layout settings dialog applies its values; the offer to
            // process now is declined.
            KV::Messaging::KvMessageHandler::postMessageAsync(
                new KV::Main::MainComponent::MessageLayoutSettingsChanged(KV::Data::SettingsChangeOrigin::SettingsDialog));
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
                [] { return projectState().hasFlags(ProjectStateFlags::GrooveNeedsUpdate); }));
            ASSERT_TRUE(settledInDiscLayout());
        }
        KV::Test::pressKey(tree, save);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [] { return projectState().hasFlags(ProjectStateFlags::IsSaved) &&
                        !projectState().hasFlags(ProjectStateFlags::IsTemporary); },
            std::chrono::seconds(60)));
        ASSERT_TRUE(settledInDiscLayout());
        ASSERT_EQ(projectState().hasFlags(ProjectStateFlags::GrooveNeedsUpdate), row.settings_changed_after_save);

        KvStateEntryRecorder states;
        KV::Test::pressKey(tree, generate);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return states.passedThrough(StateId::GrooveProcessing); },
                                                   std::chrono::seconds(60)))
            << "Ctrl+G ran no groove run";
        ASSERT_TRUE(settledInDiscLayout());
        EXPECT_FALSE(projectState().hasFlags(ProjectStateFlags::GrooveNeedsUpdate));
        EXPECT_EQ(projectState().hasFlags(ProjectStateFlags::IsSaved), !row.asks_at_quit);

        const auto asked_before = m_user->questions().size();
        m_quit_codes.clear();
        KV::Test::pressKey(tree, quit);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return !m_quit_codes.empty() || m_user->questions().size() > asked_before; }));
        const auto questions = m_user->questions();
        const bool asked = questions.size() > asked_before && questions.back() == "SaveChanges";
        EXPECT_EQ(asked, row.asks_at_quit);
        // Asked, the answer Cancel keeps the application running.
        EXPECT_EQ(m_quit_codes.empty(), row.asks_at_quit);
        setShuttingDown(false);
    }
}

// A size on disk as the status bar writes it, worked out here: kilobytes of
// 1024 bytes, the next unit above 1024 of one, a whole number above ten and
// one decimal below.
juce::String expectedSizeText(std::uintmax_t bytes)
{
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1024.0;
    if (size < 1.0)
        return "Zero";
    std::size_t unit = 0;
    for (; size > 1024.0 && unit < 3; ++unit)
        size /= 1024.0;
    char text[32];
    if (size > 10.0)
        std::snprintf(text, sizeof(text), "%.0f %s", std::round(size), units[unit]);
    else
        std::snprintf(text, sizeof(text), "%.1f %s", size, units[unit]);
    return text;
}

// The status bar's project size is the bytes of every file in the project's
// working folder, read from the label for sizes in each unit (large files
// are sparse: their length counts, not the disk blocks).
TEST_F(KvMainComponentTest, TheStatusBarShowsTheProjectsSizeOnDisk)
{
    auto* status = child<KV::UI::KvStatusSection>();
    ASSERT_NE(status, nullptr);
    // The new project's working folder: the one folder in the temporary data folder.
    const auto folders = KV::Util::KvFile::getTempDataDirectory().findChildFiles(juce::File::findDirectories, false);
    ASSERT_EQ(folders.size(), 1);
    const juce::File probe = folders[0].getChildFile("size_probe.bin");
    const std::filesystem::path folder = folders[0].getFullPathName().toStdString();
    const std::uintmax_t added[] = {5000, 1572867, 300ull << 20, 3489660928ull, 12240656384ull};
    for (const auto bytes : added)
    {
        std::ofstream(probe.getFullPathName().toStdString(), std::ios::binary).close();
        std::filesystem::resize_file(probe.getFullPathName().toStdString(), bytes);
        std::uintmax_t total = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                total += entry.file_size();
        status->updateProjectSizeInfo();
        EXPECT_TRUE(status->projectSizeLabel().isVisible()) << bytes;
        EXPECT_EQ(status->projectSizeLabel().getText(), expectedSizeText(total) + " used") << total << " bytes";
    }
    probe.deleteFile();
}

// The groove views show a groove run on screen: after the groove is made the
// record view turns from the bare disc into the coloured groove picture, and
// the scope, once shown, draws another stretch of groove when the play
// position moves. A short side keeps the run to a second or two.
TEST_F(KvMainComponentTest, TheGrooveViewsShowTheGrooveOnScreen)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    const juce::File tone = addHalfSecondTone();
    ASSERT_TRUE(tone.existsAsFile());
    ASSERT_FALSE(projectState().hasFlags(ProjectStateFlags::HasGrooveData));

    auto& record = m_main->getRecordSection();
    ASSERT_TRUE(record.isShowing());
    // The left part of the disc, away from the tone arm (which moves too).
    const auto disc = record.getScreenBounds().withWidth(record.getWidth() * 2 / 5);
    const juce::Image bare = settledScreenArea(disc);
    ASSERT_TRUE(grooveGenerated());
    const auto grooved = KV::Test::waitForScreenChange(disc, bare, 5000, std::chrono::seconds(20));
    KV::Test::writeArtefact(bare, "groove_views_record_before.png");
    KV::Test::writeArtefact(grooved.after, "groove_views_record_after.png");
    EXPECT_TRUE(grooved.changed) << grooved.changed_pixels << " pixels of the disc changed";

    // The scope takes the record view's place; its first frame is awaited
    // before the play position moves into the middle of the groove.
    auto& scope = m_main->getScopeSection().getScopeView();
    // Laid out while hidden: its place on screen shows the record view now.
    ASSERT_FALSE(scope.getScreenBounds().isEmpty());
    const juce::Image record_shown = settledScreenArea(scope.getScreenBounds());
    ASSERT_TRUE(commands().executeCommand(Id::AnalysisShowScopeView));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&scope] { return scope.isShowing(); }));
    ASSERT_TRUE(KV::Test::waitForScreenChange(scope.getScreenBounds(), record_shown, 20000, std::chrono::seconds(20))
                    .changed)
        << "the scope never replaced the record view on screen";
    // Without the details, whose changing numbers would repaint the view
    // anyway: the groove itself must be drawn anew. (Until the application
    // settings are announced the view shows its own initial children.)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
        lock.getAccess().getApplicationSettings().m_general_settings.m_scope_view_show_details = false;
    }
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::UI::KvScopeSection::ApplicationSettingsChangedMessage());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&scope] { return !scope.getDetails().isVisible(); }));
    const juce::Image at_start = settledScreenArea(scope.getScreenBounds());
    int groove_length = 0;
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        groove_length = lock.getAccess().getCurrentSideConst().getGrooveBufferRefConst().getNumSamples();
    }
    ASSERT_GT(groove_length, 0);
    InterfaceManager().getInterface<KvIAudioController>()->setPlayheadPosition(groove_length / 2);
    const auto moved = KV::Test::waitForScreenChange(scope.getScreenBounds(), at_start, 2000, std::chrono::seconds(20));
    KV::Test::writeArtefact(at_start, "groove_views_scope_before.png");
    KV::Test::writeArtefact(moved.after, "groove_views_scope_after.png");
    EXPECT_TRUE(moved.changed) << moved.changed_pixels << " pixels of the scope changed";
}
// A project file whose lead-in pitch is 0 opens; generating its groove shows
// one error box that names the setting, its value, the values that work and
// where to change it, not an internal error. The project stays usable: with
// the pitch changed the groove is generated.
TEST_F(KvMainComponentTest, ASettingOutOfRangeIsNamedInTheErrorBoxAndTheProjectStaysUsable)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::UI::KvIUserInteraction::setUserInteraction(nullptr);
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    using KV::ProjectHandling::KvProjectDataLock;
    using KV::ProjectHandling::LockFlags;
    const auto withSettings = [](const std::function<void(KV::Data::KvProjectSettings&)>& change)
    {
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
        change(lock.getAccess().getProjectSettings());
        lock.unlock(KV::ProjectHandling::AccessType::Write);
    };
    const auto processed = [this](bool posted) { return posted && settledInDiscLayout(); };

    // The file: a project with a track whose lead-in pitch is 0, as a file brings it.
    ASSERT_TRUE(addHalfSecondTone().existsAsFile());
    withSettings([](KV::Data::KvProjectSettings& settings)
                 { settings.m_layout_settings.m_groove_settings.m_lead_in_pitch.getValueRefForDocument() =
                       units::length::millimeter_t(0.0); });
    const juce::File file = m_components.home().getChildFile("zero-pitch.groove");
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventSaveProject>(
        file, KV::Threading::SynchronizationId::SaveProject)));
    ASSERT_TRUE(file.existsAsFile());
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventNewProject>()));
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventLoadProject>(
        file, KV::Threading::SynchronizationId::LoadProject)));
    ASSERT_TRUE(projectState().hasFlags(ProjectStateFlags::HasTrackData)) << "the project did not open";
    ASSERT_TRUE(KV::Test::closeAlertsLeftOpen().empty());

    ASSERT_TRUE(commands().executeCommand(Id::ProjectGenerate));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; },
                                               std::chrono::seconds(60)));
    ASSERT_TRUE(settledInDiscLayout());
    auto* alert = KV::Test::findAlertWindow();
    ASSERT_NE(alert, nullptr);
    const juce::String message = KV::Test::alertMessage(*alert);
    // Once the box is painted over the disc view, with the window's background around it.
    const auto centre = m_main->getRecordSection().getScreenBounds().getCentre();
    const juce::Image screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        {
            return !KV::Test::isNearColour(shot.getPixelAt(centre.x, centre.y), juce::Colour(0xFF1B1B1B)) &&
                   KV::Test::isNearColour(shot.getPixelAt(window.getScreenX() + 10, window.getScreenY() + 840),
                                          juce::Colour(0xFF1B1B1B));
        });
    KV::Test::writeArtefact(screen, "setting_out_of_range_error.png");
    const auto messages = KV::Test::closeAlertsLeftOpen();
    EXPECT_EQ(messages.size(), 1u) << "one box for the run";
    EXPECT_EQ(message.toStdString(),
              "The groove cannot be generated: the setting \"Lead In Pitch\" is 0 mm, and the groove can be laid out "
              "only with a value above 0 mm. Change it in Rudizur Ovure Settings \u203a Advanced once Lathe Emulation "
              "is set to Neumann VMS 66/70 [experimental] (and back to Neumann VMS 80 before the settings are "
              "applied), then generate the groove again.");
    EXPECT_FALSE(message.containsIgnoreCase("internal error"));
    EXPECT_FALSE(projectState().hasFlags(ProjectStateFlags::HasGrooveData));
    EXPECT_TRUE(projectState().hasFlags(ProjectStateFlags::HasTrackData));

    // Changed as the settings dialog changes it, the pitch lets the groove be generated.
    withSettings([](KV::Data::KvProjectSettings& settings)
                 { settings.m_layout_settings.m_groove_settings.m_lead_in_pitch.set(
                       units::length::millimeter_t(1.2), Orlisk::Typewrapper::ChangeOptions::SendNotification,
                       Orlisk::Typewrapper::ChangeSource::Setter); });
    ASSERT_TRUE(settledInDiscLayout());
    ASSERT_TRUE(grooveGenerated());
    EXPECT_TRUE(KV::Test::closeAlertsLeftOpen().empty());
    KV::UI::KvIUserInteraction::setUserInteraction(m_user);
}

// Selecting a side that waits in the working folder never freezes the
// window: while it comes back (held here at the start of its load) the window
// keeps painting, the status bar names the side that loads beside its progress
// bar, and the views still show the side before; once it is back the label
// and the disc show the new side together.
TEST_F(KvMainComponentTest, SelectingASideOutOfMemoryKeepsTheWindowWorkingWhileItLoads)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    twoSidesWithSideBOutOfMemory();
    ASSERT_FALSE(HasFatalFailure());
    using KV::StateMachine::KvPoster;

    KV::Test::KvSideLoadGate gate(1);

    auto* status = child<KV::UI::KvStatusSection>();
    ASSERT_NE(status, nullptr);
    const auto status_area = status->getScreenBounds();
    const juce::Image status_before = settledScreenArea(status_area);
    const auto& label = m_main->getRecordSection().getSideInfoLabel();
    ASSERT_EQ(label.getSideLabel().getText(), "SIDE A");

    KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(1);
    ASSERT_TRUE(gate.waitUntilHeld());
    // The window goes on: the status bar is painted anew with the side and
    // its progress bar, while the views keep the side before.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return status->statusLabel().getText() == "Side B: Loading Groove Data…"; }));
    EXPECT_TRUE(status->progressBar().isVisible());
    const auto loading_screen = KV::Test::waitForScreenChange(status_area, status_before, 50, std::chrono::seconds(20));
    KV::Test::writeArtefact(loading_screen.after, "side_loading_status_bar.png");
    EXPECT_TRUE(loading_screen.changed) << "the status bar was not painted while the side loaded";
    EXPECT_EQ(label.getSideLabel().getText(), "SIDE A");
    EXPECT_EQ(currentSide(), 0);

    gate.release();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return currentSide() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    EXPECT_EQ(label.getSideLabel().getText(), "SIDE B");
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_main->getRecordSection().isGrooveRendered(); },
                                               std::chrono::seconds(20)));
    EXPECT_FALSE(status->progressBar().isVisible());
}

// The transport's play button always shows what the transport does. Play
// (Space) asked for while side B comes back is refused: the button stays
// off, nothing plays, through the load and after it. The next Space plays
// side B, the button on and the counter running; when the half-second side
// has played to its end, the button turns off by itself.
TEST_F(KvMainComponentTest, ThePlayButtonShowsWhatTheTransportDoesAroundASideLoad)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    twoSidesWithSideBOutOfMemory();
    ASSERT_FALSE(HasFatalFailure());
    auto* transport = child<KV::UI::KvTransportControlSection>();
    ASSERT_NE(transport, nullptr);
    juce::Button* play = nullptr;
    for (auto* button : KV::Test::childrenOfType<juce::Button>(*transport))
        if (button->getCommandID() == static_cast<juce::CommandID>(Id::TransportTogglePlayback))
            play = button;
    ASSERT_NE(play, nullptr);
    const auto labels = KV::Test::childrenOfType<KV::UI::KvValueLabel>(*transport);
    ASSERT_EQ(labels.size(), 1u);
    auto& counter = *labels.front();
    auto* audio = InterfaceManager().getInterface<KvIAudioController>();
    auto& tree = m_main->getTracksSection().treeView();
    const juce::KeyPress space(juce::KeyPress::spaceKey);
    ASSERT_FALSE(play->getToggleState());

    KV::Test::KvSideLoadGate gate(1);
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(1);
    ASSERT_TRUE(gate.waitUntilHeld());
    // The window has taken in that the side changes (what was posted before
    // the load started has run).
    ASSERT_TRUE(KV::Test::deliverPosted());
    std::optional<KvPlayTickRecorder> told_while_loading(std::in_place);
    KV::Test::pressKey(tree, space);
    // Whatever the audio thread made of it has happened once a block or two went by.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !audio->isPlaying(); }));
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_FALSE(play->getToggleState()) << "the button shows playing while the side loads";
    EXPECT_EQ(counter.getText(), juce::String("00:00.000"));

    gate.release();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return currentSide() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_FALSE(play->getToggleState()) << "the button shows playing after the load";
    // Not even for a moment.
    for (const bool ticked : told_while_loading->ticks)
        EXPECT_FALSE(ticked) << "the button was told playing while nothing could play";
    told_while_loading.reset();

    {
        // Held, the half-second side cannot have played to its end before a
        // busy machine looked at the button.
        KV::Test::KvHeldAudio held;
        KV::Test::pressKey(tree, space);
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return audio->isPlaying() && play->getToggleState(); }))
            << "playing " << audio->isPlaying() << ", button " << play->getToggleState();
        ASSERT_TRUE(held.play(4));
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return counter.getText() != "00:00.000"; }))
            << "the counter stands still";
    }
    // The side's end stops the transport; the button follows.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !audio->isPlaying(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !play->getToggleState(); }))
        << "the button still shows playing after the side ended";
}

// Selecting side B while its track's master file is gone from the working
// folder fails, and the window stays entirely on side A: the message names
// the track, the side and the file's role (never the file's internal name)
// and says what to do; side A's row is selected, the waveform is live (a
// click moves the play position), Space plays. With the file back, selecting
// side B, and side A again, works.
TEST_F(KvMainComponentTest, AFailedSideSwitchLeavesTheWindowOnTheSideItShowed)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::UI::KvIUserInteraction::setUserInteraction(std::make_shared<KV::UI::KvUserInteraction>());
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    twoSidesWithSideBOutOfMemory();
    ASSERT_FALSE(HasFatalFailure());

    juce::File master;
    juce::String title;
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        const auto& track = lock.getAccess().getProjectDataConst().getSideRefConst(1).getTrackRefConst(0);
        title = track.getTrackTitle();
        master = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->getFile(
            track.getMasterFileName());
    }
    ASSERT_TRUE(master.existsAsFile());
    ASSERT_TRUE(title.isNotEmpty());
    const juce::File moved_away = m_components.home().getChildFile("master-moved-away");
    ASSERT_TRUE(master.moveFileTo(moved_away));

    auto& tree = m_main->getTracksSection().treeView();
    const auto sideRow = [&tree](int side) -> juce::Component* {
        auto* root = tree.getRootItem();
        auto* item = root != nullptr && root->getNumSubItems() > side ? root->getSubItem(side) : nullptr;
        auto* row = KV::UI::KvTracksTreeView::getRowComponent(tree, item);
        return row != nullptr && row->isShowing() ? row : nullptr;
    };
    const auto selectedSide = [&tree]() -> int {
        auto* item = tree.getNumSelectedItems() == 1 ? tree.getSelectedItem(0) : nullptr;
        return item != nullptr && item->getParentItem() == tree.getRootItem() ? item->getIndexInParent() : -1;
    };
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return sideRow(1) != nullptr; }));
    KV::Test::clickMouse(*sideRow(1), {20, 8});

    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; },
                                               std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    auto* alert = KV::Test::findAlertWindow();
    const juce::String expected = "Side B could not be shown: the master file of track \"" + title +
                                  "\" (the project's copy of its audio) cannot be used: it is missing. The side "
                                  "shown before stays shown.\nRemove the track from side B and add its audio file "
                                  "again.";
    EXPECT_EQ(KV::Test::alertMessage(*alert), expected);
    EXPECT_FALSE(KV::Test::alertMessage(*alert).contains(master.getFileName()));
    KV::Test::writeArtefact(KV::Test::captureRootWindowWhen([&](const juce::Image&) { return alert->isShowing(); }),
                            "failed_side_switch_message.png");
    ASSERT_TRUE(KV::Test::pressButton(*alert, "Ok"));
    ASSERT_TRUE(KV::Test::deliverPosted());
    const auto left_open = KV::Test::closeAlertsLeftOpen();
    EXPECT_TRUE(left_open.empty()) << "one message, not one per failure: "
                                   << juce::StringArray(left_open.data(), static_cast<int>(left_open.size()))
                                          .joinIntoString(" | ");

    // All on side A.
    EXPECT_EQ(currentSide(), 0);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return selectedSide() == 0; }))
        << "selected row " << selectedSide();
    EXPECT_EQ(m_main->getRecordSection().getSideInfoLabel().getSideLabel().getText(), "SIDE A");
    auto& waveform = m_main->getWaveformSection();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return waveform.isEnabled(); }, std::chrono::seconds(20)))
        << "the waveform stays busy";
    // Painted anew: on the bare X server the place the alert left is not
    // exposed to the window again.
    m_main->repaint();
    KV::Test::writeArtefact(KV::Test::captureWhenScreenShows(*m_main), "failed_side_switch_window.png");
    auto* audio = InterfaceManager().getInterface<KvIAudioController>();
    const int before = audio->getPlayheadPosition();
    KV::Test::clickMouse(waveform, waveform.getWaveformArea().getCentre());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return audio->getPlayheadPosition() != before; }))
        << "a click on the waveform did not seek";
    {
        // Held, the half-second side cannot have played to its end before a
        // busy machine looks.
        KV::Test::KvHeldAudio held;
        const int seeked = audio->getPlayheadPosition();
        KV::Test::pressKey(tree, juce::KeyPress(juce::KeyPress::spaceKey));
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return audio->isPlaying(); })) << "Space did not play";
        ASSERT_TRUE(held.play(2));
        EXPECT_GT(audio->getPlayheadPosition(), seeked) << "nothing of side A played";
        if (audio->isPlaying())
            KV::Test::pressKey(tree, juce::KeyPress(juce::KeyPress::spaceKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !audio->isPlaying(); }));
    }

    // The file back: side B comes, and side A again.
    ASSERT_TRUE(moved_away.moveFileTo(master));
    for (const int side : {1, 0})
    {
        SCOPED_TRACE(side);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return sideRow(side) != nullptr; }));
        KV::Test::clickMouse(*sideRow(side), {20, 8});
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return currentSide() == side; }, std::chrono::seconds(30)));
        ASSERT_TRUE(settledInDiscLayout());
        EXPECT_EQ(selectedSide(), side);
    }
    EXPECT_EQ(KV::Test::findAlertWindow(), nullptr);
}

// At the default window size a track's title has room for ten characters of
// the row font beside the fixed columns; every column of the side and track
// rows lies inside the panel, with no sideways scroll bar; hovering the title
// shows the whole title as the tooltip.
TEST_F(KvMainComponentTest, TheTracksPanelHoldsATenCharacterTitleAtTheDefaultSize)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    const juce::String whole = "Midnight Harbour Lights (Extended Mix)";
    const juce::File tone = KV::Test::writeToneFile(m_components.home().getChildFile(whole + ".wav"), 44100);
    ASSERT_TRUE(tone.existsAsFile());
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{tone});
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return projectState().hasFlags(ProjectStateFlags::HasTrackData); },
                                               std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());

    auto& section = m_main->getTracksSection();
    auto& tree = section.treeView();
    juce::TreeViewItem* side = nullptr;
    KV::UI::KvTracksTreeViewComponentTrack* row = nullptr;
    // Once the row has read its track (its duration is shown then).
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&]
        {
            auto* root = tree.getRootItem();
            side = root != nullptr && root->getNumSubItems() > 0 ? root->getSubItem(0) : nullptr;
            auto* item = side != nullptr && side->getNumSubItems() > 0 ? side->getSubItem(0) : nullptr;
            row = dynamic_cast<KV::UI::KvTracksTreeViewComponentTrack*>(
                KV::UI::KvTracksTreeView::getRowComponent(tree, item));
            return row != nullptr && row->isShowing() && row->durationLabel().getText().isNotEmpty();
        }));
    auto& title = row->titleLabel();
    ASSERT_EQ(title.getText(), whole);
    const float needed = title.getFont().getStringWidthFloat(whole.substring(0, 10));
    EXPECT_GE(static_cast<float>(title.getWidth() - title.getBorderSize().getLeftAndRight()), needed)
        << "title cell " << title.getWidth() << " px in a panel of " << section.getWidth() << " px";

    EXPECT_FALSE(tree.getViewport()->getHorizontalScrollBar().isVisible());
    const auto panel = section.getScreenBounds();
    auto* side_row = KV::UI::KvTracksTreeView::getRowComponent(tree, side);
    ASSERT_NE(side_row, nullptr);
    for (auto* shown : {side_row, static_cast<juce::Component*>(row)})
        for (auto* column : shown->getChildren())
            if (column->isVisible())
            {
                EXPECT_TRUE(panel.contains(column->getScreenBounds()))
                    << column->getScreenBounds().toString() << " outside the panel " << panel.toString();
            }

    // The room comes from the issue list: its panel and the bars keep all
    // they show inside them.
    for (auto* neighbour : std::initializer_list<juce::Component*>{
             child<KV::UI::KvAnalysisSection>(), child<KV::UI::KvAnalysisControlSection>(),
             child<KV::UI::KvPresetControlSection>(), child<KV::UI::KvTransportControlSection>()})
    {
        ASSERT_NE(neighbour, nullptr);
        for (auto* shown : neighbour->getChildren())
            if (shown->isVisible())
            {
                EXPECT_TRUE(neighbour->getLocalBounds().contains(shown->getBounds()))
                    << typeid(*neighbour).name() << ": " << shown->getBounds().toString() << " outside "
                    << neighbour->getLocalBounds().toString();
            }
    }

    // The real pointer over the title: the tip a tooltip window takes from the
    // component under it is the whole title. (Whether the framework takes the
    // pointer as resting over the whole main window is left open: the text
    // is what is checked.)
    tree.grabKeyboardFocus();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return juce::Process::isForegroundProcess(); }));
    const auto centre = title.getLocalBounds().getCentre();
    ASSERT_TRUE(KV::Test::moveMouseThroughXServer(title, centre));
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return mouse.getScreenPosition().roundToInt() == title.localPointToGlobal(centre); }));
    auto* under_mouse = mouse.getComponentUnderMouse();
    ASSERT_NE(under_mouse, nullptr);
    juce::TooltipWindow tooltips(nullptr, 200);
    EXPECT_EQ(tooltips.getTipFor(*under_mouse), whole);
    const auto screen = KV::Test::captureRootWindowWhen([&](const juce::Image& shot)
                                                        { return KV::Test::showsComponent(shot, section); });
    KV::Test::writeArtefact(screen, "main_window_tracks.png");
}

// The left button held on a row of the tracks panel (through the X server,
// as a hand holds a click for a moment or drags a track) while the tree is
// built anew: for new effect settings, at the end of a groove run (the row
// pressed during the run, side A's track having been selected before it), of
// a track processing run and of a project load; also inside the title editor
// of a track's row, which goes with its item. While the button is still
// down every row on screen stands for an item of the new tree; afterwards
// only the row pressed is selected, its side shown, and a track
// whose row went during its drag is dropped nowhere, its image gone at once.
TEST_F(KvMainComponentTest, ARowHeldWhileTheTracksPanelIsRebuiltLeavesNoRowOnADeletedItem)
{
    // The real button goes to the window under the pointer: no other test's.
    KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(std::chrono::seconds(240));
    m_main->setSize(1280, 853);
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    using KV::StateMachine::KvEventAddTracks;
    using KV::StateMachine::KvPoster;
    const auto trackCounts = []
    {
        std::vector<int> counts;
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
            return counts;
        const auto& project = lock.getAccess().getProjectDataConst();
        for (int side = 0; side < project.getNumSides(); ++side)
            counts.push_back(project.getSideRefConst(side).getTrackCount());
        return counts;
    };
    const auto& home = m_components.home();
    const juce::File tone_a = KV::Test::writeToneFile(home.getChildFile("a.wav"), 44100 / 2);
    const juce::File tone_b = KV::Test::writeToneFile(home.getChildFile("b.wav"), 44100 / 2);
    const juce::File tone_c = KV::Test::writeToneFile(home.getChildFile("c.wav"), 44100 / 4);
    ASSERT_TRUE(tone_a.existsAsFile() && tone_b.existsAsFile() && tone_c.existsAsFile());
    KvPoster::postEventAsync<KvEventAddTracks>(juce::Array<juce::File>{tone_a});
    KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::AddSide>>();
    KvPoster::postEventAsync<KvEventAddTracks>(juce::Array<juce::File>{tone_b}, 1, 0);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return trackCounts() == std::vector<int>{1, 1}; },
                                               std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    // Each row's last case loads it again: the next row starts from these two tracks.
    const juce::File saved = home.getChildFile("held.groove");
    ASSERT_TRUE(KvPoster::postEventAsync<KV::ProjectHandling::KvEventSaveProject>(
        saved, KV::Threading::SynchronizationId::SaveProject));
    ASSERT_TRUE(settledInDiscLayout());
    ASSERT_TRUE(saved.existsAsFile());

    auto& tree = m_main->getTracksSection().treeView();
    enum class Held
    {
        Header,
        Side,
        Track,
        DraggedTrack,
        // Inside the title editor of the track's row.
        EditedTitle
    };
    struct Trigger
    {
        const char* name;
        // Pressed once the run has started (the rows stay through it), else before.
        bool pressed_during_run;
        // A project loaded anew comes as it was saved, with nothing selected.
        bool keeps_the_pressed_row;
        EventId start;
        EventId end;
        std::function<void()> fire;
    };
    const Trigger triggers[] = {
        {"new effect settings", false, true, EventId::Invalid, EventId::Invalid,
         [] { KV::Messaging::KvMessageHandler::postMessageAsync(new KV::UI::KvTracksTreeView::MessageEffectSettingsChanged()); }},
        {"groove run", true, true, EventId::GenerateGroove, EventId::GrooveProcessingDidFinish,
         [] {
             KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
                 KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
         }},
        {"track processing", false, true, EventId::AddTracks, EventId::TracksProcessingDidFinish,
         [&] { KvPoster::postEventAsync<KvEventAddTracks>(juce::Array<juce::File>{tone_c}, 0, 0); }},
        {"project load", false, false, EventId::LoadProject, EventId::ProjectProcessingDidFinish,
         [&] {
             KvPoster::postEventAsync<KV::ProjectHandling::KvEventLoadProject>(
                 saved, KV::Threading::SynchronizationId::LoadProject);
         }},
    };
    const auto sideItem = [&tree](int side) -> juce::TreeViewItem*
    {
        auto* root = tree.getRootItem();
        return root != nullptr && root->getNumSubItems() > side ? root->getSubItem(side) : nullptr;
    };
    const auto firstTrack = [&](int side) -> juce::TreeViewItem*
    {
        auto* item = sideItem(side);
        return item != nullptr && item->getNumSubItems() > 0 ? item->getSubItem(0) : nullptr;
    };
    // Where a row is pressed, in the main component: away from the row's knob
    // and button, where the press goes to the tree.
    const auto trackPoint = [&](int side) -> std::optional<juce::Point<int>>
    {
        auto* row = dynamic_cast<KV::UI::KvTracksTreeViewComponentTrack*>(
            KV::UI::KvTracksTreeView::getRowComponent(tree, firstTrack(side)));
        if (row == nullptr || !row->isShowing())
            return std::nullopt;
        return m_main->getLocalPoint(row, row->titleLabel().getBounds().getCentre());
    };
    const auto pointOf = [&](Held held) -> std::optional<juce::Point<int>>
    {
        auto* side_b = KV::UI::KvTracksTreeView::getRowComponent(tree, sideItem(1));
        if (side_b == nullptr || !side_b->isShowing())
            return std::nullopt;
        if (held == Held::Header)
        {
            auto* root = tree.getRootItem();
            return m_main->getLocalPoint(
                &tree, juce::Point<int>(30, root->getItemPosition(true).getY() + root->getItemHeight() / 2));
        }
        if (held == Held::Side)
            return m_main->getLocalPoint(side_b, juce::Point<int>(20, side_b->getHeight() / 2));
        return trackPoint(1);
    };
    KV::Test::KvHeldButton button;
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    KvRunWatch watch;
    const std::pair<Held, const char*> rows[] = {{Held::Header, "header"},
                                                 {Held::Side, "side B"},
                                                 {Held::Track, "track B.1"},
                                                 {Held::DraggedTrack, "track B.1 dragged"},
                                                 {Held::EditedTitle, "title editor of track B.1"}};
    for (const auto& row : rows)
        for (const auto& trigger : triggers)
        {
            SCOPED_TRACE(std::string(trigger.name) + ", " + row.second);
            const Held held = row.first;
            ASSERT_TRUE(settledInDiscLayout());
            // The editor is opened before, and the run would end it.
            const bool during_run = trigger.pressed_during_run && held != Held::EditedTitle;
            if (during_run)
            {
                // Side A's track is selected when the run begins.
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return trackPoint(0).has_value(); }));
                ASSERT_TRUE(KV::Test::clickThroughXServer(m_main->localPointToGlobal(*trackPoint(0))));
                ASSERT_TRUE(settledInDiscLayout());
                ASSERT_EQ(tree.getSelectedItem(0), firstTrack(0));
            }
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return pointOf(held).has_value(); }));
            auto at = *pointOf(held);
            if (held == Held::EditedTitle)
            {
                auto* row = dynamic_cast<KV::UI::KvTracksTreeViewComponentTrack*>(
                    KV::UI::KvTracksTreeView::getRowComponent(tree, firstTrack(1)));
                ASSERT_NE(row, nullptr);
                row->editTrackTitle();
                auto* editor = row->titleLabel().getCurrentTextEditor();
                ASSERT_NE(editor, nullptr);
                at = m_main->getLocalPoint(editor, editor->getLocalBounds().getCentre());
            }
            ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*m_main, at));
            watch.clear();
            // During a run, the run waits at its start until the press has come in.
            std::unique_ptr<KV::Test::KvProjectDataLockHolder> run_held;
            if (during_run)
            {
                watch.atStartOf(trigger.start,
                                [&]
                                {
                                    run_held = std::make_unique<KV::Test::KvProjectDataLockHolder>(
                                        KV::ProjectHandling::AccessType::Read);
                                    button.hold();
                                });
                trigger.fire();
            }
            else
            {
                ASSERT_TRUE(button.hold());
            }
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return mouse.isDragging(); }));
            if (held == Held::DraggedTrack)
            {
                for (const int dy : {-6, -12, -18})
                    ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*m_main, at.translated(0, dy)));
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return tree.isDragAndDropActive(); }));
            }
            if (during_run)
                run_held.reset();
            else
                trigger.fire();
            if (trigger.end != EventId::Invalid)
            {
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return watch.returnedWith(trigger.end); },
                                                           std::chrono::seconds(60)));
            }
            ASSERT_TRUE(KV::Test::deliverPosted());
            ASSERT_TRUE(mouse.isDragging()) << "the button is still down";
            EXPECT_EQ(KV::Test::rowsOfNoItem(tree), 0);
            EXPECT_EQ(tree.isDragAndDropActive(), held == Held::DraggedTrack);
            auto& section = m_main->getTracksSection();
            if (held == Held::DraggedTrack)
            {
                const auto screen = KV::Test::captureWhenScreenShows(section);
                EXPECT_TRUE(KV::Test::showsComponent(screen, section)) << "the dragged row's image is gone";
                if (during_run)
                    KV::Test::writeArtefact(screen, "tracks_drag_through_rebuild.png");
            }
            else if (held == Held::Side && during_run)
            {
                KV::Test::writeArtefact(KV::Test::captureWhenScreenShows(section), "tracks_row_held_through_rebuild.png");
            }

            // Let go over side A's row: a drop there would move the track.
            if (held == Held::DraggedTrack)
            {
                auto* side_a = KV::UI::KvTracksTreeView::getRowComponent(tree, sideItem(0));
                ASSERT_NE(side_a, nullptr);
                ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*side_a, side_a->getLocalBounds().getCentre()));
            }
            button.release();
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !mouse.isDragging() && !tree.isDragAndDropActive(); }));
            ASSERT_TRUE(settledInDiscLayout());
            const auto counts = trackCounts();
            ASSERT_EQ(counts.size(), 2u);
            EXPECT_EQ(counts[1], 1) << "side B keeps its track";
            if (held == Held::Header || held == Held::EditedTitle || !trigger.keeps_the_pressed_row)
                continue;
            // A rebuild selects the row pressed again, a side's as a track's.
            auto* pressed = held == Held::Side ? sideItem(1) : firstTrack(1);
            EXPECT_EQ(tree.getNumSelectedItems(), 1);
            for (int i = 0; i < tree.getNumSelectedItems(); ++i)
                EXPECT_EQ(tree.getSelectedItem(i), pressed) << "only the row pressed is selected";
            EXPECT_EQ(currentSide(), 1) << "the side of the row pressed is shown";
        }
}

// Side B's row clicked (a real click) while a groove run waits for the
// project data, the rows still taking clicks, side A shown: once the run
// has ended, side B is shown and its row is the one selected, whether the
// run laid the sides out (the rows built anew) or was cancelled (the rows
// kept).
TEST_F(KvMainComponentTest, ASideRowClickedDuringAGrooveRunIsTheSideShownAfterIt)
{
    // The real click goes to the window under the pointer: no other test's.
    KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(std::chrono::seconds(240));
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    twoSidesOfOneTrack();
    ASSERT_FALSE(HasFatalFailure());

    auto& tree = m_main->getTracksSection().treeView();
    const auto sideItem = [&tree](int side) -> KV::UI::KvTracksTreeViewItemBase*
    {
        auto* root = tree.getRootItem();
        return root != nullptr && root->getNumSubItems() > side
                   ? dynamic_cast<KV::UI::KvTracksTreeViewItemBase*>(root->getSubItem(side))
                   : nullptr;
    };
    const auto clickSideRow = [&](int side)
    {
        auto* row = KV::UI::KvTracksTreeView::getRowComponent(tree, sideItem(side));
        return row != nullptr && row->isShowing() &&
               KV::Test::clickThroughXServer(row->localPointToGlobal(juce::Point<int>(20, row->getHeight() / 2)));
    };
    const auto selectedRows = [&tree]
    {
        std::vector<juce::TreeViewItem*> rows;
        for (int i = 0; i < tree.getNumSelectedItems(); ++i)
            rows.push_back(tree.getSelectedItem(i));
        return rows;
    };
    const auto dataBusy = []
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        return !lock.tryLock(KV::ProjectHandling::AccessType::Read);
    };
    const auto& side_label = m_main->getRecordSection().getSideInfoLabel().getSideLabel();

    struct Case
    {
        const char* name;
        bool cancelled;
        EventId end;
    };
    const Case cases[] = {{"the run lays the sides out", false, EventId::GrooveProcessingDidFinish},
                          {"the run is cancelled", true, EventId::GrooveProcessingDidCancel}};
    KvRunWatch watch;
    KvRunCancel cancel;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clickSideRow(0));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return currentSide() == 0; }, std::chrono::seconds(30)));
        ASSERT_TRUE(settledInDiscLayout());
        ASSERT_EQ(side_label.getText(), "SIDE A");

        // The run waits at its start for the data, which a reader holds.
        std::unique_ptr<KV::Test::KvProjectDataLockHolder> run_held;
        watch.clear();
        watch.atStartOf(EventId::GenerateGroove,
                        [&] { run_held = std::make_unique<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Read); });
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
            KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return run_held != nullptr && dataBusy(); }));
        ASSERT_TRUE(tree.isEnabled());

        ASSERT_TRUE(clickSideRow(1));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return selectedRows() == std::vector<juce::TreeViewItem*>{sideItem(1)}; }));
        // The window has taken the choice in while the data were busy.
        ASSERT_TRUE(KV::Test::deliverPosted());
        ASSERT_TRUE(dataBusy());
        if (c.cancelled)
        {
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return cancel.isOffered(); }));
            cancel.press();
        }
        run_held.reset();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return watch.returnedWith(c.end); }, std::chrono::seconds(60)));

        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return currentSide() == 1; }, std::chrono::seconds(30)))
            << "the side chosen is not shown";
        ASSERT_TRUE(settledInDiscLayout());
        ASSERT_TRUE(KV::Test::deliverPosted());
        EXPECT_EQ(currentSide(), 1);
        EXPECT_EQ(side_label.getText(), "SIDE B");
        EXPECT_EQ(selectedRows(), std::vector<juce::TreeViewItem*>{sideItem(1)}) << "side B's row is not the one selected";
        ASSERT_NE(sideItem(1), nullptr);
        EXPECT_TRUE(sideItem(1)->isCurrentSide()) << "side B's row is not marked as shown";
        KV::Test::writeArtefact(KV::Test::captureWhenScreenShows(*m_main),
                                c.cancelled ? "side_chosen_during_cancelled_run.png" : "side_chosen_during_run.png");
    }
}

// Side B's row or track B.1's row clicked (a real press and release through
// the X server) at a moment of a real run, side A shown: as the run starts,
// in its middle, in its last moment, or pressed as it starts and held past
// its end. A groove run keeps the rows: the row is chosen at once and side B
// shown after the run. Adding a track takes the rows away until it is done:
// the row pressed where it stood is chosen once it is back. Opening a
// project replaces them: the row pressed is gone, and a box says so, unless
// the press came after the rows of the project opened were shown (the
// window reads the press once the run has shown itself, and the run may end
// first: the press is an ordinary click then).
TEST_F(KvMainComponentTest, ARowClickedAtAnyMomentOfARunIsChosenWhenTheRunEnds)
{
    // The real button goes to the window under the pointer: no other test's.
    KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(std::chrono::seconds(280));
    KV::Test::KvTestWindow window(*m_main, 1280, 853);
    twoSidesOfOneTrack();
    ASSERT_FALSE(HasFatalFailure());
    using KV::StateMachine::KvPoster;
    const auto& home = m_components.home();
    // Ten seconds more on side A: the runs report their progress a while before they end.
    const juce::File long_tone = KV::Test::writeToneFile(home.getChildFile("long.wav"), 44100 * 10);
    ASSERT_TRUE(long_tone.existsAsFile());
    KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{long_tone}, 0, 1);
    const auto tracksOfSideA = []
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
            return -1;
        return lock.getAccess().getProjectDataConst().getSideRefConst(0).getTrackCount();
    };
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return tracksOfSideA() == 2; }, std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    const juce::File saved = home.getChildFile("two-sides.groove");
    ASSERT_TRUE(KvPoster::postEventAsync<KV::ProjectHandling::KvEventSaveProject>(
        saved, KV::Threading::SynchronizationId::SaveProject));
    ASSERT_TRUE(settledInDiscLayout());
    ASSERT_TRUE(saved.existsAsFile());
    const juce::File added = KV::Test::writeToneFile(home.getChildFile("added.wav"), 44100 / 2);
    ASSERT_TRUE(added.existsAsFile());
    auto& tree = m_main->getTracksSection().treeView();
    const auto sideItem = [&tree](int side) -> juce::TreeViewItem*
    {
        auto* root = tree.getRootItem();
        return root != nullptr && root->getNumSubItems() > side ? root->getSubItem(side) : nullptr;
    };
    const auto rowItem = [&](bool track) -> juce::TreeViewItem*
    {
        auto* side_b = sideItem(1);
        if (!track || side_b == nullptr)
            return side_b;
        return side_b->getNumSubItems() > 0 ? side_b->getSubItem(0) : nullptr;
    };
    // On screen, away from the row's knob and button.
    const auto rowPoint = [&](juce::TreeViewItem* item) -> std::optional<juce::Point<int>>
    {
        auto* row = KV::UI::KvTracksTreeView::getRowComponent(tree, item);
        if (row == nullptr || !row->isShowing())
            return std::nullopt;
        return row->localPointToGlobal(juce::Point<int>(20, row->getHeight() / 2));
    };
    const auto selectedRows = [&tree]
    {
        std::vector<juce::TreeViewItem*> rows;
        for (int i = 0; i < tree.getNumSelectedItems(); ++i)
            rows.push_back(tree.getSelectedItem(i));
        return rows;
    };
    const juce::String row_gone = KV::Resources::translate(KV::Resources::TextIdMainTracksSectionRowGoneMessage);
    struct Run
    {
        const char* name;
        StateId state;
        EventId end;
        // The rows come back as the same sides and tracks.
        bool keeps_the_rows;
        bool shows_progress;
        std::function<void()> start;
    };
    const Run runs[] = {
        {"groove run", StateId::GrooveProcessing, EventId::GrooveProcessingDidFinish, true, true,
         [] {
             KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
                 KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
         }},
        // At the end of side B: the rows pressed stay where they were.
        {"track added to side B", StateId::TracksProcessing, EventId::TracksProcessingDidFinish, true, false,
         [&] { KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(juce::Array<juce::File>{added}, 1, 1); }},
        {"project opened", StateId::ProjectProcessing, EventId::ProjectProcessingDidFinish, false, true,
         [&] {
             KvPoster::postEventAsync<KV::ProjectHandling::KvEventLoadProject>(
                 saved, KV::Threading::SynchronizationId::LoadProject);
         }},
    };
    struct Moment
    {
        const char* name;
        RunMoment press;
        // Released once the run has ended, else at once.
        bool held_past_end;
    };
    const Moment moments[] = {{"at its start", RunMoment::Start, false},
                              {"in its middle", RunMoment::Middle, false},
                              {"in its last moment", RunMoment::Last, false},
                              {"held past its end", RunMoment::Start, true}};

    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    KV::Test::KvHeldButton button;
    KvPressOnTree press(tree);
    KvRunWatch watch;
    KvRunMoment moment;
    for (const auto& run : runs)
        for (const bool track : {false, true})
            for (const auto& m : moments)
            {
                if (m.press == RunMoment::Middle && !run.shows_progress)
                    continue;
                SCOPED_TRACE(std::string(run.name) + ", " + (track ? "track B.1" : "side B") + ", " + m.name);
                // Side A shown and chosen.
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return rowPoint(sideItem(0)).has_value(); }));
                ASSERT_TRUE(KV::Test::clickThroughXServer(*rowPoint(sideItem(0))));
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return currentSide() == 0; }, std::chrono::seconds(30)));
                ASSERT_TRUE(settledInDiscLayout());
                ASSERT_EQ(selectedRows(), std::vector<juce::TreeViewItem*>{sideItem(0)});

                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return rowPoint(rowItem(track)).has_value(); }));
                const juce::Point<int> at = *rowPoint(rowItem(track));
                ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*m_main, m_main->getLocalPoint(nullptr, at)));
                press.clear();
                watch.clear();
                moment.at(run.state, m.press,
                          [&]
                          {
                              // As the window shows the run: the rows take no clicks of their own.
                              KV::Test::pumpMessageLoopUntil([&] { return !tree.isEnabled(); });
                              // The window takes the press (and release) in now.
                              button.hold();
                              KV::Test::pumpMessageLoopUntil([&] { return press.wasPressed(); });
                              if (m.held_past_end)
                                  return;
                              button.release();
                              KV::Test::pumpMessageLoopUntil([&] { return !mouse.isDragging(); });
                          });
                run.start();
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return watch.returnedWith(run.end); },
                                                           std::chrono::seconds(60)));
                ASSERT_TRUE(moment.hasActed()) << "the moment never came";
                // A run that ends before the window has read the press makes it an ordinary click.
                ASSERT_TRUE(press.wasPressed());
                if (m.held_past_end)
                {
                    ASSERT_TRUE(KV::Test::deliverPosted());
                    ASSERT_TRUE(mouse.isDragging()) << "the button is still down";
                    button.release();
                }
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !mouse.isDragging(); }));
                ASSERT_TRUE(settledInDiscLayout());
                ASSERT_TRUE(KV::Test::deliverPosted());

                // A press taken in by the rows of the project opened is an ordinary click.
                if (run.keeps_the_rows || !press.wasPressedWhileDisabled())
                {
                    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return currentSide() == 1; }, std::chrono::seconds(30)))
                        << "the side chosen is not shown";
                    ASSERT_TRUE(settledInDiscLayout());
                    EXPECT_EQ(selectedRows(), std::vector<juce::TreeViewItem*>{rowItem(track)})
                        << "the row clicked is not the one selected";
                    EXPECT_TRUE(KV::Test::closeAlertsLeftOpen().empty());
                }
                else
                {
                    EXPECT_EQ(currentSide(), 0);
                    EXPECT_TRUE(selectedRows().empty());
                    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }))
                        << "the user is not told that the row went";
                    if (!track && m.press == RunMoment::Start && !m.held_past_end)
                        KV::Test::writeArtefact(KV::Test::captureWhenScreenShows(*KV::Test::findAlertWindow()),
                                                "row_gone_with_the_project.png");
                    EXPECT_EQ(KV::Test::alertMessage(*KV::Test::findAlertWindow()), row_gone);
                    EXPECT_EQ(KV::Test::closeAlertsLeftOpen().size(), 1U);
                }
                ASSERT_NE(sideItem(1), nullptr);
                EXPECT_EQ(dynamic_cast<KV::UI::KvTracksTreeViewItemBase*>(sideItem(1))->isCurrentSide(),
                          currentSide() == 1);
            }
}
} // namespace
