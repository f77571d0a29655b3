/*
 * Drives the static setters of KvAutomatedTestStatusLineHandler and compares both the text that
 * composeLine() returns and the lines that reach a recorder through the message loop. Delivery is
 * asynchronous, so the fixture posts the cleared line, value 200, as an end marker: what was
 * recorded before it belongs to the action under test. The handler's parts are static and outlive
 * a call, so the order of the setters and of the table rows matters. Posting also depends on the
 * published manager saying that a test is running.
 */
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"

#include <gtest/gtest.h>

using KV::Test::KvAutomatedTestStatusLineHandler;
using StateMachineClient::StateId;
using namespace std::chrono_literals;

namespace
{
// The line without its first item (the send id, which the message loop sets).
std::string afterSendId(const std::string& line)
{
    // The first run of three spaces must end a prefix made of digits alone: "17   A   B" has its
    // separator and its first non-digit both at 2 and gives "A   B". An empty state name leaves
    // the result starting with a separator. A bad line comes back inside a marker text, so the
    // failed comparison prints it.
    const auto end = line.find("   ");
    if (end == std::string::npos || end == 0 || line.find_first_not_of("0123456789") != end)
        return "<no send id: " + line + ">";
    return line.substr(end + 3);
}

struct StatusLineTest : ::testing::Test
{
    // Declared first, so it is built before the manager and the recorder and destroyed after them.
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    KV::Test::KvStatusLineRecorder recorder;

    // Delivers what was posted so far; the cleared line marks the end.
    void drain()
    {
        // Without this, a cleared line recorded earlier would satisfy the wait at once, while
        // older lines are still queued.
        recorder.clear();
        KvAutomatedTestStatusLineHandler::clearStatusLine();
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return !recorder.lines().empty() && recorder.lines().back().value == 200.0; }, 30s));
    }

    // The lines posted by `action`, after the loop has delivered them.
    template <class Action>
    std::vector<KV::Test::KvStatusLineRecorder::Line> posted(Action action)
    {
        // Lines still queued from the caller's preparation must arrive before the action, or they
        // would be counted as its own.
        drain();
        recorder.clear();
        action();
        KvAutomatedTestStatusLineHandler::clearStatusLine();
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return !recorder.lines().empty() && recorder.lines().back().value == 200.0; }, 30s));
        auto lines = recorder.lines();
        // The last line is the end marker, not the action's. The list can be empty when the wait
        // above timed out, as EXPECT_TRUE does not leave the function.
        if (!lines.empty())
            lines.pop_back();
        return lines;
    }
};
} // namespace

TEST_F(StatusLineTest, CompositionAndPrefixes)
{
    struct Case
    {
        std::string function;
        std::string command;
        std::string additional;
        int state;
        std::string stored_function;
        std::string line;
    };
    // The state numbers cover named values (-1 gives "Invalid", 4 "NumElements") and values on
    // either side of them (-2 and 5), which give an empty name. An empty command still keeps both
    // its separators, hence six spaces in the Dialogs row. The shortened function name needs its
    // prefix at the very start: with "void " in front the text stays whole.
    const std::vector<Case> cases{
        {"KV::Test::AutomatedTest::KvAutomatedTestCases_Playback::testPlayhead", "NewProject(1)", "", 0,
         "KvAutomatedTestCases_Playback::testPlayhead", "DiscLayout   NewProject(1)   Playback::testPlayhead"},
        {"void KV::Test::AutomatedTest::KvAutomatedTestCases_Presets::shortTest()", "AddFiles(12)", "preset 3", 2,
         "void KV::Test::AutomatedTest::KvAutomatedTestCases_Presets::shortTest()",
         "GrooveProcessing   AddFiles(12)   void KV::Test::AutomatedTest::KvAutomatedTestCases_Presets::shortTest() | preset 3"},
        {"KvAutomatedTestCases_Dialogs::open", "", "x", -1, "KvAutomatedTestCases_Dialogs::open",
         "Invalid      Dialogs::open | x"},
        {"Other::f", "SaveProject(2)", "", 4, "Other::f", "NumElements   SaveProject(2)   Other::f"},
        {"Other::f", "SaveProject(2)", "", 5, "Other::f", "   SaveProject(2)   Other::f"},
        {"Other::f", "SaveProject(2)", "", -2, "Other::f", "   SaveProject(2)   Other::f"},
    };
    manager->setTestRunning(true);
    for (const auto& c : cases)
    {
        KvAutomatedTestStatusLineHandler::setCurrentTestFunction(c.function);
        KvAutomatedTestStatusLineHandler::setCurrentTestCommand(c.command);
        // Comes after the command, which drops the detail text. That is also why the row after "x"
        // expects no " | x" although it sets no text itself.
        if (!c.additional.empty())
            KvAutomatedTestStatusLineHandler::setAdditionalText(c.additional);
        KvAutomatedTestStatusLineHandler::setCurrentStateId(static_cast<StateId>(c.state));
        EXPECT_EQ(afterSendId(KvAutomatedTestStatusLineHandler::composeLine()), c.line) << c.function;

        const auto lines = posted([] { KvAutomatedTestStatusLineHandler::update(); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(afterSendId(lines[0].text), c.line);
        EXPECT_EQ(lines[0].value, KvAutomatedTestStatusLineHandler::getProgress());
    }

    // A new command drops the detail text.
    KvAutomatedTestStatusLineHandler::setAdditionalText("detail");
    // The state is still -2 from the last row, so the expected line begins with a separator.
    const auto lines = posted([] { KvAutomatedTestStatusLineHandler::setCurrentTestCommand("AddSides(3)"); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(afterSendId(lines[0].text), "   AddSides(3)   Other::f");
}

TEST_F(StatusLineTest, NothingPostedOutsideARunOrBeforeTheFirstMethod)
{
    manager->setTestRunning(false);
    KvAutomatedTestStatusLineHandler::setCurrentTestFunction("KvAutomatedTestCases_Internal::a");
    EXPECT_TRUE(posted([] {
                    KvAutomatedTestStatusLineHandler::setCurrentTestCommand("NewProject(1)");
                    KvAutomatedTestStatusLineHandler::setProgress(40.0);
                    KvAutomatedTestStatusLineHandler::setCurrentStateId(StateId::DiscLayout);
                }).empty());
    // The parts were stored all the same.
    EXPECT_EQ(afterSendId(KvAutomatedTestStatusLineHandler::composeLine()), "DiscLayout   NewProject(1)   Internal::a");

    manager->setTestRunning(true);
    KvAutomatedTestStatusLineHandler::setCurrentTestFunction("");
    EXPECT_TRUE(posted([] { KvAutomatedTestStatusLineHandler::setCurrentTestCommand("NewProject(2)"); }).empty());

    // Progress: reset and stop post nothing, a value posts the line with it.
    KvAutomatedTestStatusLineHandler::setCurrentTestFunction("KvAutomatedTestCases_Internal::b");
    // Three calls, one line: the count shows that reset and stop stay silent, and the value that
    // the line carries the new progress.
    const auto lines = posted([] {
        KvAutomatedTestStatusLineHandler::resetProgress();
        KvAutomatedTestStatusLineHandler::setProgress(62.5);
        KvAutomatedTestStatusLineHandler::stopProgress();
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value, 62.5);
    EXPECT_EQ(KvAutomatedTestStatusLineHandler::getProgress(), -1.0);

    // The cleared line is one space with the value 200, outside a run too.
    manager->setTestRunning(false);
    recorder.clear();
    KvAutomatedTestStatusLineHandler::clearStatusLine();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !recorder.lines().empty(); }, 30s));
    EXPECT_EQ(recorder.lines()[0].text, " ");
    EXPECT_EQ(recorder.lines()[0].value, 200.0);
}
