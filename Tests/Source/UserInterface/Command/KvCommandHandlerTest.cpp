#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "ExceptionHandling/ErrorType.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Command/KvCommand.h"
#include "UserInterface/Command/KvCommandHandler.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::UI::KvCommandHandler;
using KV::UI::KvCommandIdentifier;
using Id = KvCommandIdentifier;

// A command target that throws, for the error paths.
struct KvThrowingTarget
{
    void run() { throw std::runtime_error("command failed"); }
};

KvCommandHandler& handler()
{
    return dynamic_cast<KvCommandHandler&>(*InterfaceManager().getInterface<KV::UI::KvICommandHandler>());
}

std::set<int> enabledIds()
{
    std::set<int> ids;
    for (int id = 1; id <= 66; ++id)
        if (handler().isCommandEnabled(static_cast<Id>(id)))
            ids.insert(id);
    return ids;
}

std::set<int> allExcept(const std::set<int>& excluded)
{
    std::set<int> ids;
    for (int id = 1; id <= 66; ++id)
        if (excluded.count(id) == 0)
            ids.insert(id);
    return ids;
}

class KvCommandHandlerTest : public KV::Test::KvUITest
{
protected:
    bool perform(int id)
    {
        return handler().perform(juce::ApplicationCommandTarget::InvocationInfo(id));
    }

    KV::Main::MainComponent m_main;

    KV::Test::KvCommandsAtRest m_at_rest{m_main};
};

TEST_F(KvCommandHandlerTest, PerformRunsOnlyEnabledCommandsAndReportsWhatTheyThrow)
{
    KV::Test::KvLogCapture log;
    EXPECT_TRUE(perform(8));
    EXPECT_EQ(log.count("Executing command ProjectGenerate"), 1);
    // The main component's callback asks the state machine for a groove.
    EXPECT_EQ(log.count("Post async message <StateMachineEvent>, SendId:"), 1);
    EXPECT_EQ(log.count("Payload: Event:<GenerateGroove>"), 1);

    handler().setEnabledProperty(Id::ProjectGenerate, false);
    log.clear();
    EXPECT_FALSE(perform(8)) << "disabled";
    EXPECT_FALSE(handler().executeCommand(Id::ProjectGenerate));
    EXPECT_EQ(log.count("Payload: Event:<GenerateGroove>"), 0) << "nothing ran";

    EXPECT_FALSE(perform(100)) << "no command";
    EXPECT_FALSE(perform(67));

    // A command that throws: perform reports it as an error record and returns
    // true; executeCommand lets the exception reach its caller.
    KvThrowingTarget target;
    auto& commands = handler().getCommands();
    commands.addCommand(commands.getCommandMap(), Id::TestThrowStdException, KV::UI::ICommand::NoShortcut, &target,
                        &KvThrowingTarget::run);
    EXPECT_TRUE(perform(static_cast<int>(Id::TestThrowStdException)));
    EXPECT_EQ(log.count("ErrorCode::Exception::StdException (Code:3)"), 1) << "one error record";
    EXPECT_THROW(handler().executeCommand(Id::TestThrowStdException), std::runtime_error);
}

TEST_F(KvCommandHandlerTest, TicksAndDisabledStateReachTheCommandInfo)
{
    handler().setTickedProperty(Id::TransportTogglePlayback, true);
    juce::ApplicationCommandInfo info(24);
    handler().getCommandInfo(24, info);
    EXPECT_EQ(info.flags, juce::ApplicationCommandInfo::isTicked);

    handler().setEnabledProperty(Id::TransportTogglePlayback, false);
    handler().setTickedProperty(Id::TransportTogglePlayback, false);
    juce::ApplicationCommandInfo disabled(24);
    handler().getCommandInfo(24, disabled);
    EXPECT_EQ(disabled.flags, juce::ApplicationCommandInfo::isDisabled);
}

// One message of a sequence: a pause, a resume, or a change of one or more
// commands' enabled state.
struct Step
{
    enum Kind
    {
        Pause,
        Resume,
        Enable,
        Disable,
        EnableAndDisable,
        DisableAll
    } kind;
    std::vector<int> ids = {};
};

struct PauseCase
{
    const char* name;
    std::vector<Step> steps;
    std::set<int> disabled_after;
};

// Each sequence runs on components of its own.
TEST(KvCommandPauseTest, PauseAndResumeLeaveTheEnabledSetTheStateAsksFor)
{
    const std::vector<PauseCase> cases = {
        {"a pause disables every command, the resume enables them again",
         {{Step::Pause}, {Step::Resume}}, {}},
        {"commands disabled before the pause stay disabled",
         {{Step::Disable, {2, 5}}, {Step::Pause}, {Step::Resume}}, {2, 5}},
        {"while paused every command is disabled", {{Step::Disable, {2, 5}}, {Step::Pause}}, allExcept({})},
        {"overlapping pauses: the first resume keeps the second pause in force",
         {{Step::Pause}, {Step::Pause}, {Step::Resume}}, allExcept({})},
        {"overlapping pauses: the last resume restores",
         {{Step::Pause}, {Step::Pause}, {Step::Resume}, {Step::Resume}}, {}},
        {"a command enabled during a pause stays enabled",
         {{Step::Disable, {2}}, {Step::Pause}, {Step::Enable, {2}}, {Step::Resume}}, {}},
        {"a command enabled during a pause is enabled at once",
         {{Step::Disable, {2}}, {Step::Pause}, {Step::Enable, {2}}}, allExcept({2})},
        {"a paused command disabled during the pause stays disabled after the resume",
         {{Step::Pause}, {Step::Disable, {8}}, {Step::Resume}}, {8}},
        {"a paused command disabled and enabled again during the pause is enabled",
         {{Step::Pause}, {Step::Disable, {8}}, {Step::Enable, {8}}, {Step::Resume}}, {}},
        {"processing under an open dialog keeps every command disabled",
         {{Step::Pause}, {Step::DisableAll}, {Step::Resume}}, allExcept({})},
        {"a resume without a pause changes nothing", {{Step::Disable, {3}}, {Step::Resume}}, {3}},
        {"an id in both lists ends disabled", {{Step::EnableAndDisable, {7}}}, {7}},
    };

    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        KV::Test::KvRunningComponents components;
        KV::Test::KvModalLockGuard lock_guard;
        KV::Main::MainComponent main;
        KV::Test::KvCommandsAtRest at_rest(main);
        for (const Step& step : test_case.steps)
        {
            switch (step.kind)
            {
            case Step::Pause:
            {
                KvCommandHandler::MessagePauseAllCommands message;
                KvMessageHandler::postMessageSync(&message);
                break;
            }
            case Step::Resume:
            {
                KvCommandHandler::MessageResumeAllCommands message;
                KvMessageHandler::postMessageSync(&message);
                break;
            }
            case Step::Enable:
            case Step::Disable:
                for (const int id : step.ids)
                {
                    KvCommandHandler::MessageChangeCommandEnabled message(static_cast<Id>(id),
                                                                          step.kind == Step::Enable);
                    KvMessageHandler::postMessageSync(&message);
                }
                break;
            case Step::EnableAndDisable:
            {
                KvCommandHandler::MessageChangeCommandsEnabled message;
                for (const int id : step.ids)
                {
                    message.getPayload().addCommand(static_cast<Id>(id), true);
                    message.getPayload().addCommand(static_cast<Id>(id), false);
                }
                KvMessageHandler::postMessageSync(&message);
                break;
            }
            case Step::DisableAll:
                handler().disableAllCommands();
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KvMessageHandler::hasPendingMessages(); }));
                break;
            }
        }
        const std::set<int> disabled = test_case.disabled_after;
        EXPECT_EQ(enabledIds(), allExcept(disabled));
    }
}

TEST_F(KvCommandHandlerTest, DisableAllCommandsTakesEffectWhenItsMessageArrives)
{
    handler().disableAllCommands();
    EXPECT_EQ(enabledIds().size(), 66u) << "nothing changes at once";
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return enabledIds().empty(); }));
}

TEST_F(KvCommandHandlerTest, AStateMessageNamingAMissingCommandRaisesALogicErrorAndChangesNothing)
{
    KV::Test::KvLogCapture log;
    const char* logic_error = "ErrorCode::Internal::LogicError (Code:206)";
    KvCommandHandler::MessageChangeCommandEnabled missing(static_cast<Id>(100), false);
    KvMessageHandler::postMessageSync(&missing);
    EXPECT_EQ(log.count(logic_error), 1);
    EXPECT_EQ(enabledIds().size(), 66u);

    // In a list the ids before the missing one change, those after it do not.
    KvCommandHandler::MessageChangeCommandsEnabled list;
    list.getPayload().addCommand(Id::ProjectNew, false);
    list.getPayload().addCommand(static_cast<Id>(100), false);
    list.getPayload().addCommand(Id::ProjectSave, false);
    KvMessageHandler::postMessageSync(&list);
    EXPECT_EQ(log.count(logic_error), 2);
    EXPECT_EQ(enabledIds(), allExcept({2}));

    KvCommandHandler::MessageChangeCommandTicked tick(static_cast<Id>(100), true);
    KvMessageHandler::postMessageSync(&tick);
    EXPECT_EQ(log.count(logic_error), 3);
    juce::ApplicationCommandInfo info(2);
    handler().getCommandInfo(2, info);
    EXPECT_EQ(info.flags, juce::ApplicationCommandInfo::isDisabled) << "no tick changed";
}

// The self-test reads a command's flags from its own thread while the message
// thread changes them.
TEST_F(KvCommandHandlerTest, FlagsAreReadFromAnotherThreadWhileTheMessageThreadWritesThem)
{
    const auto command = handler().getCommand(Id::ProjectSave);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    KV::Test::KvBoundedThread reader([&] {
        while (!stop.load())
        {
            (void)command->isEnabled();
            (void)command->isTicked();
            reads.fetch_add(1);
        }
    });
    auto* modifier = dynamic_cast<KV::UI::ICommandModifier*>(command.get());
    ASSERT_NE(modifier, nullptr);
    for (int i = 0; i < 1000 || reads.load() < 10; ++i)
    {
        modifier->setEnabled(i % 2 == 0);
        modifier->setTicked(i % 3 == 0);
    }
    stop.store(true);
}

// The message thread never waits for the project-data lock: with the write
// lock held by another thread every command runs, the dialogs they open open
// and close, and the guard stays silent. New, Generate, Clear and Add Side
// hand work to the state machine: the next test.
TEST_F(KvCommandHandlerTest, EveryCommandRunsWhileAnotherThreadHoldsTheWriteLock)
{
    // Go to Timestamp opens the time field's editor, which takes the keyboard
    // focus: the main component is on screen, as in the application.
    m_main.addToDesktop(0);
    m_main.setVisible(true);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_main.getPeer() != nullptr && m_main.isShowing(); }));
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    KV::Test::KvLogCapture log;
    auto* modal = juce::ModalComponentManager::getInstance();
    std::set<int> dialogs;
    std::set<int> error_boxes;
    std::set<int> in_place_editors;
    const std::set<int> processing = {2, 8, 9, 10};
    for (int id = 1; id <= 66; ++id)
    {
        if (processing.count(id) != 0)
            continue;
        EXPECT_TRUE(perform(id)) << id;
        // Lets a modal dialog open and its pause arrive.
        ASSERT_TRUE(KV::Test::deliverPosted());
        if (modal->getNumModalComponents() == 0)
            continue;
        // Errors the commands raise show in an "Error" box of the main
        // component.
        if (modal->getModalComponent(0)->getName() == "Error")
            error_boxes.insert(id);
        else if (dynamic_cast<juce::Label*>(modal->getModalComponent(0)) != nullptr)
            in_place_editors.insert(id);
        else
            dialogs.insert(id);
        const int checks = m_lock_guard.modalChecks();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_lock_guard.modalChecks() > checks; }))
            << "the guard looks while the dialog is up";
        // Go to Timestamp opens the time field's in-place editor, modal
        // itself, in the main component: the editor is dismissed as Escape in
        // it would.
        if (auto* label = dynamic_cast<juce::Label*>(modal->getModalComponent(0)); label != nullptr)
            label->hideEditor(true);
        else
            KV::Test::pressKey(*modal->getModalComponent(0), juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return modal->getNumModalComponents() == 0; })) << id;
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return enabledIds().size() == 66u; }))
            << id << ": its pause was resumed";
    }
    EXPECT_EQ(dialogs, (std::set<int>{6, 17, 18, 23, 65})) << "the modal dialogs of the command table";
    EXPECT_EQ(in_place_editors, (std::set<int>{28})) << "the time field's editor";
    // Project info, loading and managing presets and the application settings
    // do not open while another thread writes the project (error 207); the
    // help pages are missing in the fresh home (help, what's new and
    // acknowledgements).
    EXPECT_EQ(error_boxes, (std::set<int>{7, 16, 19, 22, 61, 64, 66}));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return enabledIds().size() == 66u; }))
        << "every pause was resumed";
    EXPECT_EQ(log.count("Executing command "), 66 - static_cast<int>(processing.size()));
}

// New, Generate, Clear and Add Side run while another thread holds the write
// lock too: each hands its work to the state machine, which waits for the
// lock. The first leaves the resting state at once, which switches the
// commands off while it waits; the others queue behind it. Apart from the
// long test above, so that they run at once after the lock is taken,
// wherever the machine's load puts the end of that test (the holder lets the
// lock go after a minute).
TEST_F(KvCommandHandlerTest, ProcessingCommandsRunWhileAnotherThreadHoldsTheWriteLock)
{
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    KV::Test::KvLogCapture log;
    for (const int id : {2, 8, 9, 10})
    {
        m_at_rest.enableAll();
        EXPECT_TRUE(perform(id)) << id;
        if (id == 2)
        {
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return enabledIds().empty(); }))
                << "the new project began: the commands are off";
        }
    }
    EXPECT_TRUE(writer.isHeld()) << "the write lock was held throughout";
    EXPECT_EQ(log.count("Executing command "), 4);
}
} // namespace

namespace
{
TEST(KvCommandStartTest, TheStartLogListsTheProductionIdsInOneEntry)
{
    KV::Test::KvLogCapture log;
    KV::Test::KvRunningComponents components;
    EXPECT_EQ(log.count("KvCommandIdentifier list:"), 1);
    std::string list;
    for (const auto& line : log.lines())
        if (line.find("ApplicationQuit") != std::string::npos)
            list = line;
    const std::string first = "ApplicationQuit" + std::string(45 - 15, ' ') + " = 1\n";
    const std::string last = "HelpShowAcknowledgements" + std::string(45 - 24, ' ') + " = 66\n";
    EXPECT_NE(list.find(first), std::string::npos) << list;
    EXPECT_NE(list.find(last), std::string::npos);
    EXPECT_EQ(list.find("END_PRODUCTION_MENU_ITEMS"), std::string::npos);
}

using ErrorPayload = KV::Messaging::KvMessagePayloadParameterTemplate<Orlisk::Lib::ExceptionHandling::ErrorType>;
using MessageExceptionMainThread =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestExceptionHandlerMainThread, ErrorPayload>;
using MessageExceptionPoolThread =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestExceptionHandlerPoolThread, ErrorPayload>;

// Records the fault kinds the error-injection commands ask for.
class KvFaultRecorder : public KV::Messaging::KvMessageListener<KvFaultRecorder>
{
public:
    KvFaultRecorder()
    {
        KvMessageHandler::registerMessageCallback(this, &KvFaultRecorder::onMainThread);
        KvMessageHandler::registerMessageCallback(this, &KvFaultRecorder::onPoolThread);
    }
    ~KvFaultRecorder() override { stopListening(); }

    std::vector<int> main_thread;
    std::vector<int> pool_thread;

private:
    void onMainThread(const MessageExceptionMainThread& message)
    {
        main_thread.push_back(static_cast<int>(message.getPayload().get<0>()));
    }
    void onPoolThread(const MessageExceptionPoolThread& message)
    {
        pool_thread.push_back(static_cast<int>(message.getPayload().get<0>()));
    }
};

TEST_F(KvCommandHandlerTest, ErrorInjectionCommandsAskForTheirFaultOnTheirThread)
{
    KvFaultRecorder recorder;
    auto& commands = handler().getCommands();
    commands.addExceptionErrorCommands(Id::TestRaiseExceptionMainThread);
    commands.addExceptionErrorCommands(Id::TestRaiseExceptionPoolThread);
    const char* names[] = {"AccessViolation", "DivisionByZero", "StdTerminate", "StdAbort",
                           "PureVirtualFunctionCall", "InvalidParameter", "NewOperatorFault"};
    for (int i = 0; i < 7; ++i)
    {
        for (const int base : {76, 83})
        {
            const auto command = handler().getCommand(static_cast<Id>(base + i));
            ASSERT_TRUE(command) << base + i;
            EXPECT_EQ(command->getName(), names[i]);
            EXPECT_EQ(command->getShortcut().keyCode, 0);
            EXPECT_TRUE(handler().executeCommand(static_cast<Id>(base + i)));
        }
    }
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return recorder.pool_thread.size() == 7; }));
    EXPECT_EQ(recorder.main_thread, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(recorder.pool_thread, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

using MessageStopTest =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StopTest, KV::Messaging::KvMessageEmptyPayload>;

// Counts the StopTest messages delivered.
class KvStopTestRecorder : public KV::Messaging::KvMessageListener<KvStopTestRecorder>
{
public:
    KvStopTestRecorder() { KvMessageHandler::registerMessageCallback(this, &KvStopTestRecorder::onStopTest); }
    ~KvStopTestRecorder() override { stopListening(); }

    int stops = 0;

private:
    void onStopTest(const MessageStopTest&) { ++stops; }
};

// A developer build's commands, run through the framework's command manager
// as their keys would: 68 opens the test dialog, 69 asks the running test to
// stop, 76 and 83 on are the fault kinds; the listener they need exists
// (a value outside the kinds comes back as a reported standard exception).
TEST_F(KvCommandHandlerTest, DeveloperCommandsOpenTheTestDialogStopTheTestAndAskForFaults)
{
    KvStopTestRecorder stops;
    ASSERT_FALSE(handler().getCommandManager()->getCommandForID(68)) << "not in the production table";
    handler().addDeveloperCommands();

    m_at_rest.enableAll();
    ASSERT_TRUE(perform(68));
    juce::DocumentWindow* dialog = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (dialog = KV::Test::findDialogWindow("Test Dialog")); }));
    dialog->closeButtonPressed();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Test::findDialogWindow("Test Dialog"); }));

    ASSERT_TRUE(perform(69));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return stops.stops == 1; }));

    const auto* keys = handler().getCommandManager()->getKeyMappings();
    const juce::ModifierKeys control_shift(juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(keys->containsMapping(68, juce::KeyPress('t', control_shift, 0))) << "Ctrl+Shift+T";
    EXPECT_TRUE(keys->containsMapping(69, juce::KeyPress('x', control_shift, 0))) << "Ctrl+Shift+X";

    const std::pair<int, const char*> named[] = {{68, "TestStartTestDialog"}, {69, "TestStopTest"},
                                                 {76, "AccessViolation"},     {82, "NewOperatorFault"},
                                                 {83, "AccessViolation"},     {89, "NewOperatorFault"}};
    for (const auto& [id, name] : named)
    {
        const auto command = handler().getCommand(static_cast<Id>(id));
        ASSERT_TRUE(command) << id;
        EXPECT_EQ(command->getName(), name) << id;
        EXPECT_TRUE(handler().getCommandManager()->getCommandForID(id)) << id << " reaches the command manager";
    }

    KV::Test::KvLogCapture log;
    KvMessageHandler::postMessageAsync(
        new MessageExceptionMainThread(static_cast<Orlisk::Lib::ExceptionHandling::ErrorType>(7)));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        return log.contains("Entered KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread(). Error type:");
    }));
}
} // namespace
