/*
 * Drives the test dialog through its real window with simulated clicks and keys, and checks the
 * RunTest message that comes out of it. The fixture's open() shows the dialog and finds its
 * content; a test then changes controls, and startAndReceive() clicks Start and pumps the message
 * loop until the recorder holds a run. Window changes and messages arrive asynchronously, so the
 * tests wait for a condition before they look at the result. The other tests cover the warnings,
 * the keyboard, the log, the layout and the painted ticks. TearDown closes whatever window a test
 * leaves open.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadStartTest.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/TestDialog/KvTestDialog.h"
#include "UserInterface/Windows/TestDialog/OptionListBoxItem.h"
#include "Utilities/KvAssertUtils.h"

namespace
{
using KV::Test::childrenOfType;
using KV::Messaging::KvMessageHandler;
using KV::Test::AutomatedTest::KvTestExecutionParameters;
using KV::Test::AutomatedTest::TestCasesId;
using KV::Test::AutomatedTest::TestType;
using KV::UI::KvTestDialog;
using KV::UI::OptionListBoxItem;
using MessageRunTest =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunTest, KV::Messaging::KvMessagePayloadStartTest>;
namespace TestData = KV::Test::AutomatedTest::TestData;

// Keeps the parameters of every RunTest delivered.
class KvRunTestRecorder : public KV::Messaging::KvMessageListener<KvRunTestRecorder>
{
public:
    KvRunTestRecorder() { KvMessageHandler::registerMessageCallback(this, &KvRunTestRecorder::onRunTest); }
    // Done here because a base destructor runs only after the members are destroyed; a message
    // delivered in between would reach a dead vector.
    ~KvRunTestRecorder() override { stopListening(); }

    // In order of delivery. The shared pointers keep the parameters readable after the dialog that
    // sent them has closed.
    std::vector<std::shared_ptr<KvTestExecutionParameters>> runs;

private:
    void onRunTest(const MessageRunTest& message) { runs.push_back(message.getPayload().getParameters()); }
};


// Ticks of a list's rows as the user sees them on their boxes.
std::vector<bool> shownTicks(juce::ListBox& list, int rows)
{
    std::vector<bool> ticks;
    for (int row = 0; row < rows; ++row)
    {
        // JUCE can return no component for a row that is off screen. Such a row reads as unticked,
        // so an expected true also proves that the row has its item.
        auto* item = dynamic_cast<OptionListBoxItem*>(list.getComponentForRowNumber(row));
        ticks.push_back(item != nullptr && item->getOptionState());
    }
    return ticks;
}

// Expected ticks with at most one set: onlyRow(10, 12) gives twelve values with only index 10
// true, and a negative row gives all false. The row must be below rows, as the index is not
// checked.
std::vector<bool> onlyRow(int row, int rows)
{
    std::vector<bool> ticks(static_cast<std::size_t>(rows), false);
    if (row >= 0)
        ticks[static_cast<std::size_t>(row)] = true;
    return ticks;
}

// open() sets the window and dialog pointers that the accessors below rely on. They hold only
// while that dialog is open, so a test that closes it must call open() again before touching a
// control.
class KvTestDialogTest : public KV::Test::KvUITest
{
protected:
    // A window left open would be painted after the style it uses is gone.
    void TearDown() override
    {
        // The condition itself dismisses the alert it finds and then looks again, so alerts that
        // come up one after another are closed too. This comes before the dialog, over which an
        // alert may still be standing.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] {
            if (auto* alert = KV::Test::findAlertWindow())
                alert->exitModalState(0);
            return KV::Test::findAlertWindow() == nullptr;
        }));
        // Nothing is found here when the test has already closed the dialog by Start or Escape.
        if (auto* window = KV::Test::findDialogWindow("Test Dialog"))
            window->exitModalState(0);
        // Leaving the modal state takes effect through the message loop, so the window has to be
        // waited for.
        EXPECT_TRUE(dialogClosed());
    }

    // Returns once the dialog is on screen and its starting choices have settled. It can be called
    // several times in a test, provided the previous dialog has gone, because the window is looked
    // up by its title.
    void open()
    {
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showTestDialog(nullptr);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] {
            m_window = KV::Test::findDialogWindow("Test Dialog");
            return m_window != nullptr;
        }));
        m_dialog = dynamic_cast<KvTestDialog*>(m_window->getContentComponent());
        ASSERT_NE(m_dialog, nullptr);
        // Passing true also asks for the keyboard focus, which the key press tests depend on.
        m_window->toFront(true);
        // The combo boxes' first choices arrive asynchronously once the dialog runs.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return restrictToggle()->getToggleState(); }));
        // The restriction toggle coming on shows that the first choices have begun to arrive.
        // Delivering the rest of the queue keeps a late one from overwriting what the test sets
        // next.
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    juce::Button* button(const char* text) const { return KV::Test::findButton(*m_dialog, text); }
    // Controls without a text of their own are picked by their position among the children of the
    // same type. Adding or reordering combo boxes, lists or labels in the dialog can therefore
    // make these indices point at another control.
    juce::ComboBox* suiteCombo() const { return childrenOfType<juce::ComboBox>(*m_dialog)[0]; }
    juce::ComboBox* coresCombo() const { return childrenOfType<juce::ComboBox>(*m_dialog)[1]; }
    juce::ListBox* caseList() const { return childrenOfType<juce::ListBox>(*m_dialog)[0]; }
    juce::ListBox* dataList() const { return childrenOfType<juce::ListBox>(*m_dialog)[1]; }
    juce::Label* busyCountLabel() const { return childrenOfType<juce::Label>(*m_dialog)[1]; }
    juce::Button* restrictToggle() const { return button("Restrict cores"); }

    bool dialogClosed() const
    {
        return KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Test Dialog") == nullptr; });
    }

    // Gives the latest run, or null when none arrives in time, so callers assert on the result
    // before using it.
    std::shared_ptr<KvTestExecutionParameters> startAndReceive()
    {
        KV::Test::clickMouse(*button("Start"));
        // The wait ends as soon as the recorder holds any run, including one from an earlier
        // start.
        if (!KV::Test::pumpMessageLoopUntil([this] { return !m_recorder.runs.empty(); }))
            return nullptr;
        return m_recorder.runs.back();
    }

    // Neither pointer owns its object; the content component belongs to the window.
    juce::DocumentWindow* m_window = nullptr;
    KvTestDialog* m_dialog = nullptr;
    KvRunTestRecorder m_recorder;
};

// An untouched dialog runs the quick suite on the one-short-file set with the
// core restriction on, the watchdog off, and logs what it starts.
TEST_F(KvTestDialogTest, UntouchedStartSendsTheQuickSuiteOnTheShortFileAndLogsIt)
{
    const int cpus = juce::SystemStats::getNumCpus();
    // In place before Start is clicked, so that the lines written by the start are captured.
    KV::Test::KvLogCapture log;
    open();
    // Row 10 of the twelve is the one-short-file set, the default of the quick suite.
    EXPECT_EQ(shownTicks(*dataList(), 12), onlyRow(10, 12));

    const auto parameters = startAndReceive();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->m_test_type, TestType::FunctionalityTest);
    EXPECT_TRUE(parameters->m_test_cases.empty());
    ASSERT_EQ(parameters->m_test_data.size(), 1u);
    EXPECT_EQ(parameters->m_test_data[0].m_name, TestData::AudioFiles_OneShortFile.m_name);
    EXPECT_FALSE(parameters->m_loop_mode);
    EXPECT_FALSE(parameters->m_show_interaction_window);
    EXPECT_TRUE(parameters->m_show_debug_error_text);
    EXPECT_TRUE(parameters->m_restrict_max_cores);
    // Two cores where the machine has them, so 8 processors give 2, while a single processor gives
    // 0.
    EXPECT_EQ(parameters->m_num_max_cores, cpus >= 2 ? 2 : 0);
    EXPECT_FALSE(parameters->m_use_busy_threads);
    // The count is sent even though busy threads are switched off; it starts at the number of
    // processors.
    EXPECT_EQ(parameters->m_num_busy_threads, cpus);
    EXPECT_FALSE(parameters->m_watchdog_enabled);
    EXPECT_FALSE(parameters->m_show_progress_bar);
    EXPECT_TRUE(parameters->m_debug_break);
    EXPECT_FALSE(parameters->m_command_line);
    EXPECT_TRUE(dialogClosed());

    // The numbers depend on the machine and are built from the same processor count as the checks
    // above. No case is listed under the test cases heading, because a suite run carries none.
    const std::vector<std::string> expected_lines{
        "Test Dialog settings:",
        "   Test type                      : FunctionalityTest",
        "   Show progress bar              : 0",
        "   Loop Mode                      : 0",
        "   Show interaction window        : 0",
        "   Show debug error text          : 1",
        "   Restrict max cores             : 1",
        "   Num max cores                  : " + std::to_string(cpus >= 2 ? 2 : 0),
        "   Use busy threads               : 0",
        "   Num busy threads               : " + std::to_string(cpus),
        "   Watchdog enabled               : 0",
        "   Test cases:",
        "   Test audio sets:",
        "      One (short) 48/24 (wav) / 1"};
    // Each line must appear exactly once; their order is not checked.
    for (const auto& line : expected_lines)
        EXPECT_EQ(log.count(line), 1) << line;
}

// The suite choice replaces the ticked data sets by its default set, and
// leaves the radio choices alone.
TEST_F(KvTestDialogTest, ChoosingASuiteTicksOnlyItsDefaultDataSet)
{
    open();
    // Starting from twelve ticks shows that a suite clears the others: one that merely added its
    // default set would leave all rows ticked.
    KV::Test::clickMouse(*button("Select all"));
    EXPECT_EQ(shownTicks(*dataList(), 12), std::vector<bool>(12, true));

    // Each entry differs from the one before it, since a combo box notifies only when its
    // selection changes. Ending on suite 2 makes the start below send AllTests with the set of row
    // 0.
    const struct
    {
        int suite;
        int default_row;
    } cases[] = {{2, 0}, {1, 10}, {2, 0}};
    for (const auto& c : cases)
    {
        // The synchronous notification runs the dialog's handler before the call returns, so the
        // ticks can be read at once.
        suiteCombo()->setSelectedId(c.suite, juce::sendNotificationSync);
        EXPECT_EQ(shownTicks(*dataList(), 12), onlyRow(c.default_row, 12)) << "suite " << c.suite;
        EXPECT_TRUE(button("Preconfigured")->getToggleState());
        EXPECT_TRUE(button("Test suite")->getToggleState());
    }

    const auto parameters = startAndReceive();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->m_test_type, TestType::AllTests);
    ASSERT_EQ(parameters->m_test_data.size(), 1u);
    EXPECT_EQ(parameters->m_test_data[0].m_name, TestData::AllTracks[0].m_name);
}

// Select all sends every set in row order; Clear all leaves nothing to run:
// a warning, no message, the dialog stays open with its choices.
TEST_F(KvTestDialogTest, SelectAllSendsEverySetInOrderAndClearAllOnlyWarns)
{
    open();
    KV::Test::clickMouse(*button("Clear all"));
    KV::Test::clickMouse(*button("Start"));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }));
    auto* warning = KV::Test::findAlertWindow();
    EXPECT_EQ(warning->getName(), "Error");
    EXPECT_EQ(KV::Test::alertMessage(*warning), "No test data selected. Select at least one.");
    ASSERT_TRUE(KV::Test::pressButton(*warning, "Ok"));
    // Lets anything already posted arrive first; otherwise the check for no runs could pass merely
    // because a message was still queued.
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_recorder.runs.empty());
    ASSERT_NE(KV::Test::findDialogWindow("Test Dialog"), nullptr);
    EXPECT_EQ(shownTicks(*dataList(), 12), std::vector<bool>(12, false));

    KV::Test::clickMouse(*button("Select all"));
    // Uses the same dialog without reopening it, which shows that it still works after the
    // warning.
    const auto parameters = startAndReceive();
    ASSERT_NE(parameters, nullptr);
    // Asserted because the loop below indexes the sent sets by the full track count.
    ASSERT_EQ(parameters->m_test_data.size(), TestData::AllTracks.size());
    for (std::size_t i = 0; i < TestData::AllTracks.size(); ++i)
        EXPECT_EQ(parameters->m_test_data[i].m_name, TestData::AllTracks[i].m_name) << i;
}

// A click on a case's box chooses "Test case(s)"; going back to the suite
// ignores the ticked cases; no case ticked still runs an empty custom list.
TEST_F(KvTestDialogTest, TickingACaseChoosesTestCasesAndTheSuiteToggleOverridesIt)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    auto* playback = dynamic_cast<OptionListBoxItem*>(caseList()->getComponentForRowNumber(5));
    ASSERT_NE(playback, nullptr);
    // The click has to land on the button inside the row's item, not just on the row.
    auto* box = childrenOfType<juce::Button>(*playback).front();
    KV::Test::clickMouse(*box);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return button("Test case(s)")->getToggleState(); }));
    EXPECT_FALSE(button("Test suite")->getToggleState());
    EXPECT_TRUE(playback->getOptionState());

    auto custom = startAndReceive();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->m_test_type, TestType::CustomTest);
    EXPECT_EQ(custom->m_test_cases, std::vector<TestCasesId>{TestCasesId::Playback});
}

TEST_F(KvTestDialogTest, TheSuiteToggleWinsOverTickedCasesAndAnEmptyCaseListStillRuns)
{
    open();
    auto* presets = dynamic_cast<OptionListBoxItem*>(caseList()->getComponentForRowNumber(6));
    ASSERT_NE(presets, nullptr);
    presets->setOptionState(true);
    KV::Test::clickMouse(*button("Test suite"));
    auto suite = startAndReceive();
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->m_test_type, TestType::FunctionalityTest);
    EXPECT_TRUE(suite->m_test_cases.empty());
    // The first window must be gone, or open() would find it again under the same title.
    ASSERT_TRUE(dialogClosed());

    open();
    KV::Test::clickMouse(*button("Test case(s)"));
    auto empty = startAndReceive();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_test_type, TestType::CustomTest);
    EXPECT_TRUE(empty->m_test_cases.empty());
}

// The busy-thread count is read like a number typed at a prompt: leading
// blanks and digits; anything without digits is a warning; it never exceeds
// the processors.
TEST_F(KvTestDialogTest, BusyThreadCountIsParsedWithoutExceptionsAndBounded)
{
    const int cpus = juce::SystemStats::getNumCpus();
    // In " 1x" the blank is skipped and the x ends the number, giving 1. "-3" is a number, so it
    // is raised to 0 without a warning, whereas "abc" and "" give 0 with one. The twenty nines
    // exceed an int and end at the processor count, and "+2" gives 2, or 1 on a single processor.
    const struct
    {
        const char* text;
        int expected;
        bool warned;
    } cases[] = {{" 1x", 1, false}, {"abc", 0, true}, {"", 0, true}, {"-3", 0, false},
                 {"99999999999999999999", cpus, false}, {"+2", std::min(2, cpus), false}};
    for (const auto& c : cases)
    {
        // A fresh capture for each text, so that a warning from an earlier case is not counted for
        // this one.
        KV::Test::KvLogCapture log;
        open();
        busyCountLabel()->setText(c.text, juce::sendNotification);
        // Even a text that raises the warning still starts a run, with a count of 0.
        const auto parameters = startAndReceive();
        ASSERT_NE(parameters, nullptr) << c.text;
        EXPECT_EQ(parameters->m_num_busy_threads, c.expected) << c.text;
        EXPECT_EQ(log.contains("Busy thread count is not a number"), c.warned) << c.text;
        ASSERT_TRUE(dialogClosed());
        // Without this the next startAndReceive() would be satisfied at once by the run of this
        // case.
        m_recorder.runs.clear();
    }
}

// "User select" is not offered yet: the check fails (here it throws) and no
// run starts.
TEST_F(KvTestDialogTest, UserSelectRaisesTheCheckAndStartsNothing)
{
    open();
    KV::Test::clickMouse(*button("User select (juce::File(s) or Folder)"));
    EXPECT_FALSE(button("Preconfigured")->getToggleState());
    KV::Test::KvLogCapture log;
    KV::Util::KvTemporaryAssertionModeChanger mode(KV::Util::KvAssertionControl::AssertionMode::AssertionsDisabled);
    {
        // The wait for the alert stays inside this block, so the failed check happens while it is
        // still expected.
        const KV::Test::KvExpectedFailedChecks expected("Not yet implemented");
        KV::Test::clickMouse(*button("Start"));
        // The check's box is the last thing the click brings.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }));
    }
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(log.contains("Not yet implemented"));
    EXPECT_TRUE(m_recorder.runs.empty());
    EXPECT_NE(KV::Test::findDialogWindow("Test Dialog"), nullptr);
    // The wait above has already established that the alert exists, so it can be dereferenced
    // here.
    ASSERT_TRUE(KV::Test::pressButton(*KV::Test::findAlertWindow(), "Ok"));
}

// Return presses Start; Escape closes without a message.
TEST_F(KvTestDialogTest, ReturnStartsAndEscapeCancels)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_dialog, {"Escape"}));
    ASSERT_TRUE(dialogClosed());
    // Escape is tried before Return, while the recorder must still be empty.
    EXPECT_TRUE(m_recorder.runs.empty());

    open();
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_dialog, {"Return"}));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_recorder.runs.empty(); }));
    EXPECT_TRUE(dialogClosed());
}

// Children at the places worked out by hand from the layout table with the
// style's gaps 25, 20 and 5 pixels; the dialog as the user sees it.
TEST_F(KvTestDialogTest, ChildrenSitWhereTheLayoutPutsThemAndTheDialogShows)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    const auto groups = childrenOfType<juce::GroupComponent>(*m_dialog);
    // Asserted because the table below indexes all three groups.
    ASSERT_EQ(groups.size(), 3u);
    struct Case
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Each rectangle is x, y, width and height within the parent. The "Test program" group starts
    // at 20, 20; a gap of 25 puts "Test suite" at 45, 45, its height of 30 puts the combo at y 75,
    // and a further indent of 25 puts it at x 70. The second column starts at 20 + 285 + 20 = 325.
    const Case cases[] = {
        {"Test program", groups[0], {20, 20, 285, 340}},
        {"Test suite", button("Test suite"), {45, 45, 190, 30}},
        {"suite combo", suiteCombo(), {70, 75, 190, 30}},
        {"Test case(s)", button("Test case(s)"), {45, 105, 190, 30}},
        {"case list", caseList(), {70, 135, 190, 220}},
        {"Test data", groups[1], {325, 20, 330, 460}},
        {"Preconfigured", button("Preconfigured"), {350, 45, 100, 30}},
        {"data list", dataList(), {375, 75, 230, 300}},
        {"Clear all", button("Clear all"), {375, 370, 110, 25}},
        {"Select all", button("Select all"), {493, 370, 110, 25}},
        {"User select", button("User select (juce::File(s) or Folder)"), {350, 400, 200, 30}},
        {"Cpu control", groups[2], {20, 380, 285, 100}},
        {"restrict", restrictToggle(), {45, 405, 100, 30}},
        {"cores combo", coresCombo(), {220, 405, 50, 20}},
        {"Use busy threads", button("Use busy threads"), {45, 435, 150, 30}},
        {"busy count", busyCountLabel(), {220, 425, 50, 30}},
        {"Run in loop", button("Run in loop"), {45, 490, 190, 30}},
        {"Show user interaction windows", button("Show user interaction windows"), {45, 520, 190, 30}},
        {"Show progress bar", button("Show progress bar"), {350, 490, 190, 30}},
        {"Debug break", button("Debug break"), {350, 520, 190, 30}},
        {"Start", button("Start"), {242, 600, 200, 40}},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.component, nullptr) << c.what;
        EXPECT_EQ(c.component->getBounds(), c.bounds) << c.what;
    }
    EXPECT_FALSE(button("Use debug error texts")->isVisible());
    // open() has already seen the restriction switched on; with both controls disabled the user
    // cannot change it.
    EXPECT_FALSE(coresCombo()->isEnabled());
    EXPECT_FALSE(restrictToggle()->isEnabled());
    EXPECT_EQ(coresCombo()->getNumItems(), juce::SystemStats::getNumCpus());

    // The default data set's box shows its tick, the first set's does not.
    const auto tick_centre = [&](const juce::Image& shot, int row) {
        // Takes a point 8 pixels from the row's left edge at half its height and converts it to
        // dialog coordinates. The image must therefore be cropped to the dialog, as the next
        // lambda does.
        const auto box = dataList()->getComponentForRowNumber(row);
        const auto centre = m_dialog->getLocalPoint(box, juce::Point<int>(8, box->getHeight() / 2));
        return shot.getPixelAt(centre.x, centre.y);
    };
    const auto inDialog = [&](const juce::Image& screen) { return screen.getClippedImage(m_dialog->getScreenBounds()); };
    // Once the list is painted.
    const juce::Image shot = inDialog(KV::Test::captureRootWindowWhen(
        [&](const juce::Image& screen) { return tick_centre(inDialog(screen), 10).getBrightness() > 0.6f; }));
    // Written before the brightness checks, so the picture is there to look at when one of them
    // fails.
    EXPECT_TRUE(KV::Test::writeArtefact(shot, "test-dialog.png").existsAsFile());
    // Brightness runs from 0 to 1. The gap between the two limits means that a half-bright pixel
    // passes neither as ticked nor as unticked.
    EXPECT_GT(tick_centre(shot, 10).getBrightness(), 0.6f);
    EXPECT_LT(tick_centre(shot, 0).getBrightness(), 0.3f);
}
} // namespace
