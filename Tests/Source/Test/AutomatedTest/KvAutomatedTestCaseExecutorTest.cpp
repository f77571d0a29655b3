/*
 * Tests how the executor runs commands: numbering, hooks, stop requests and errors trapped by the
 * user interaction mock. The fixture marks a test run as active and installs hooks that write into
 * g_calls, the same list the recording commands write to, so one comparison shows both what ran
 * and in which order. Failures are read as error codes through raisedCode, where 0 means that
 * nothing was raised. In these tests 450 stands for a requested stop and 451 for a failed check.
 */
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/Mockups/KvUserInteractionMock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using KV::Test::AutomatedTest::KvAutomatedTestCaseExecutor;
using KV::Test::AutomatedTest::KvAutomatedTestHelper;
using KV::Test::AutomatedTest::TestCommandId;

namespace
{
// Shared by the hooks and the commands; the fixture's constructor empties it, since it outlives a
// single test.
std::vector<std::string> g_calls;

// Commands that record what they are given and, on request, throw or
// report an error to the user interaction.
template <TestCommandId Id>
struct RecordingCommand
{
    static constexpr TestCommandId CommandId = Id;
    void execute() { g_calls.push_back(std::string(KV::Enum::name(Id))); }
    void execute(int side, int track)
    {
        g_calls.push_back(std::string(KV::Enum::name(Id)) + " " + std::to_string(side) + "/" + std::to_string(track));
    }
};

// Leaves runTest by an exception, which shows that the command's number is used up and the end
// hook is left out.
struct ThrowingCommand
{
    static constexpr TestCommandId CommandId = TestCommandId::SaveProject;
    void execute() { throw std::runtime_error("command failed"); }
};

struct ErrorReportingCommand
{
    static constexpr TestCommandId CommandId = TestCommandId::LoadProject;
    void execute() { KV::UI::KvIUserInteraction::getUserInteraction()->showDialogError(nullptr, nullptr); }
};

// The number and name the status line shows for the running command.
std::string shownCommand()
{
    const std::string line = KV::Test::KvAutomatedTestStatusLineHandler::composeLine();
    // Fields are parted by three spaces and the third one is wanted: the inner find reaches the
    // first gap, the outer find the second, and each + 3 steps over a gap.
    const auto start = line.find("   ", line.find("   ") + 3) + 3;
    return line.substr(start, line.find("   ", start) - start);
}

int raisedCode(const std::function<void()>& action)
{
    return KV::Test::raisedErrorCode(action);
}

struct KvAutomatedTestCaseExecutorTest : ::testing::Test
{
    KvAutomatedTestCaseExecutorTest()
    {
        g_calls.clear();
        // Without an active run, runTest fails with 451 before it calls a hook.
        manager->setTestRunning(true);
        executor.setBeforeCommandHook([] { g_calls.push_back("before"); });
        executor.setAfterCommandHook([] { g_calls.push_back("after"); });
    }
    // The stop flag is static, so a test that sets it would otherwise stop the tests after it.
    ~KvAutomatedTestCaseExecutorTest() override { KvAutomatedTestHelper::setStopTests(false); }

    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    KvAutomatedTestCaseExecutor executor;
};
} // namespace

TEST_F(KvAutomatedTestCaseExecutorTest, CommandsAreNumberedFromOneAndFramedByTheHooks)
{
    executor.runTest<RecordingCommand<TestCommandId::NewProject>>();
    EXPECT_EQ(shownCommand(), "NewProject(1)");
    executor.runTest<RecordingCommand<TestCommandId::DeleteTrack>>(2, 5);
    EXPECT_EQ(shownCommand(), "DeleteTrack(2)");
    EXPECT_THROW(executor.runTest<ThrowingCommand>(), std::runtime_error);
    EXPECT_EQ(shownCommand(), "SaveProject(3)");
    executor.runTest<RecordingCommand<TestCommandId::AddSides>>();
    EXPECT_EQ(shownCommand(), "AddSides(4)");
    // The two adjacent "before" entries belong to the throwing command and its successor: no
    // "after" came between them, yet the numbering went on from 3 to 4.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"before", "NewProject", "after", "before", "DeleteTrack 2/5", "after",
                                                 "before", "before", "AddSides", "after"}));

    // A second executor counts its own commands.
    KvAutomatedTestCaseExecutor local;
    local.runTest<RecordingCommand<TestCommandId::TogglePlayback>>();
    EXPECT_EQ(shownCommand(), "TogglePlayback(1)");
}

TEST_F(KvAutomatedTestCaseExecutorTest, StopIsReportedOncePerSuite)
{
    KvAutomatedTestHelper::setStopTests(true);
    EXPECT_EQ(raisedCode([&] { executor.runTest<RecordingCommand<TestCommandId::NewProject>>(); }), 450);
    // The second call returns without an error, but it runs neither hook nor command and leaves
    // the count at 0.
    EXPECT_EQ(raisedCode([&] { executor.runTest<RecordingCommand<TestCommandId::NewProject>>(); }), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(executor.getCommandCount(), 0);

    // The next suite's stop is reported again, not skipped silently.
    executor.resetStopReported();
    EXPECT_EQ(raisedCode([&] { executor.runTest<RecordingCommand<TestCommandId::NewProject>>(); }), 450);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(KvAutomatedTestCaseExecutorTest, NoActiveRunFailsBeforeTheStopCheck)
{
    // Both conditions hold here; 451 instead of 450 shows which check comes first.
    manager->setTestRunning(false);
    KvAutomatedTestHelper::setStopTests(true);
    EXPECT_EQ(raisedCode([&] { executor.runTest<RecordingCommand<TestCommandId::NewProject>>(); }), 451);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(KvAutomatedTestCaseExecutorTest, TrappedErrorFailsTheTestOnce)
{
    // During the command: raised after it, without the end hook.
    EXPECT_EQ(raisedCode([&] { executor.runTest<ErrorReportingCommand>(); }), 451);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"before"}));
    // The trapped error was used up by the failure above, so the next command runs normally.
    EXPECT_EQ(raisedCode([&] { executor.runTest<RecordingCommand<TestCommandId::NewProject>>(); }), 0);

    // Between commands: raised before the next one runs.
    manager->getUserInteractionMock()->showDialogError(nullptr, nullptr);
    // Drops the entries of the command that ran above, so an empty list afterwards means that not
    // even the begin hook was called.
    g_calls.clear();
    EXPECT_EQ(raisedCode([&] { executor.runTest<RecordingCommand<TestCommandId::NewProject>>(); }), 451);
    EXPECT_TRUE(g_calls.empty());

    // Expected errors (trap cleared) pass.
    manager->getUserInteractionMock()->setTrapOnErrorMessage(false);
    EXPECT_EQ(raisedCode([&] { executor.runTest<ErrorReportingCommand>(); }), 0);
}
