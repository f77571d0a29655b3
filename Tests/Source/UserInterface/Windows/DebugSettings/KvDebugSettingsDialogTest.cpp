/*
 * Drives the debug settings dialog through simulated clicks and keys and checks what it applies to
 * the process: the assertion mode, the number of busy threads and the limit on processor cores.
 * These three are process-wide, so each case sets its starting state before the dialog opens, and
 * the fixture resets shared state when a test ends. A case then opens the dialog, compares the
 * controls with that state, operates them, closes the window and reads the state back. Thread
 * counts and core limits are read from the kernel as well as from the dialog's side.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvCpuAffinity.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/DebugSettings/KvDebugSettingsDialog.h"
#include "Utilities/KvAssertionControl.h"
#include "Utilities/Singleton.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"

namespace
{
using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;
using KV::UI::KvDebugSettingsDialog;
using KV::UI::KvToggleButton;

KV::Test::KvTestingCpuUtil& cpu()
{
    return Orlisk::Lib::Util::Singleton<KV::Test::KvTestingCpuUtil>::getInstance();
}

// The busy threads of the process as the kernel names them (names are cut to
// 15 bytes).
int busyThreadsRunning()
{
    // The literal has exactly 15 characters, the full length of a cut name, so it must change
    // together with the start of the thread's name.
    return KV::Test::threadsNamed("KvCoreBlockerTh");
}

// Leaves the process as it found it: the mode back, no busy threads, no limit.
class KvDebugSettingsDialogTest : public KV::Test::KvUITest
{
protected:
    // Runs after a failed ASSERT too, so a test that returns early still does not pass its
    // assertion mode on to the next one.
    ~KvDebugSettingsDialogTest() override
    {
        KV::Util::KvAssertionControl::setAssertMode(m_mode);
        cpu().setAllAvailableCpuCores();
    }

    // Opens the dialog as the developer menu does.
    KvDebugSettingsDialog* open()
    {
        // Tests open several dialogs in a row, so each opening starts from a fresh launcher
        // object. When opening fails the result is null, and callers must check it before touching
        // a control.
        m_launched = KV::Test::KvLaunchedDialog();
        if (!m_launched.open([] { InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showDebugSettingsDialog(nullptr); }))
            return nullptr;
        m_window = m_launched.window;
        return m_launched.content<KvDebugSettingsDialog>();
    }

    // Waits for the window's end; its result.
    int closed() { return m_launched.waitClosed(); }

    // Types into a count field as a user does: one click opens it.
    static void typeCount(juce::Label& field, const juce::String& text)
    {
        // The field has a text editor only while it is being edited, so the click has to come
        // before the editor is fetched. The ASSERT below leaves just this helper, not the calling
        // test.
        KV::Test::clickMouse(field);
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        // With the old number selected, the first key replaces it: typing 2 over 3 gives "2", not
        // a mix of both.
        editor->selectAll();
        for (auto character : text)
            KV::Test::pressKey(*editor, juce::KeyPress(static_cast<int>(character), {}, character));
        // Return ends the editing and the label removes its editor, so the pointer must not be
        // used after this.
        KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::returnKey));
        // The field keeps the raw text, even "100000" or "abc". Limiting and rejecting therefore
        // show up only in what Ok applies.
        EXPECT_EQ(field.getText(), text);
    }

    // Read while the fixture is constructed, before the test body can change the mode; the
    // destructor puts this value back.
    AssertionMode m_mode = KV::Util::KvAssertionControl::getAssertMode();
    KV::Test::KvLaunchedDialog m_launched;
    // Becomes null when the window is deleted, so a test can ask whether the window still exists
    // without touching freed memory.
    juce::Component::SafePointer<juce::DialogWindow> m_window;
};

// The radios are held as pointers to member functions because the table is built before a dialog
// exists; each round applies them to the dialog it has just opened.
struct RadioCase
{
    AssertionMode opened_with;
    KvToggleButton& (KvDebugSettingsDialog::*shown_on)();  // null: no radio on
    KvToggleButton& (KvDebugSettingsDialog::*chosen)();    // null: none clicked
    AssertionMode after_ok;
};

// Each mode shows its radio alone; a clicked radio becomes the mode on Ok.
TEST_F(KvDebugSettingsDialogTest, RadiosShowTheAssertionModeAndOkSetsTheChosenOne)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    using D = KvDebugSettingsDialog;
    // The five modes with a radio are each shown once and chosen once. Unknown and UserAction have
    // no radio, so Ok with nothing selected must leave them as they are.
    const RadioCase cases[] = {
        {AssertionMode::AssertionsEnabled, &D::assertEnabledToggle, &D::assertDisabledToggle, AssertionMode::AssertionsDisabled},
        {AssertionMode::AssertionsDisabled, &D::assertDisabledToggle, &D::assertThrowErrorToggle, AssertionMode::ThrowKvErrorViaEH},
        {AssertionMode::ThrowKvErrorViaEH, &D::assertThrowErrorToggle, &D::assertEnabledToggle, AssertionMode::AssertionsEnabled},
        {AssertionMode::ThrowException, &D::assertThrowExceptionToggle, &D::assertDebugBreakToggle, AssertionMode::DebugBreak},
        {AssertionMode::DebugBreak, &D::assertDebugBreakToggle, &D::assertThrowExceptionToggle, AssertionMode::ThrowException},
        {AssertionMode::Unknown, nullptr, nullptr, AssertionMode::Unknown},
        {AssertionMode::UserAction, nullptr, nullptr, AssertionMode::UserAction},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.opened_with));
        KV::Util::KvAssertionControl::setAssertMode(c.opened_with);
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        KvToggleButton* radios[] = {&dialog->assertEnabledToggle(), &dialog->assertDisabledToggle(),
                                    &dialog->assertThrowErrorToggle(), &dialog->assertThrowExceptionToggle(),
                                    &dialog->assertDebugBreakToggle()};
        // A null pointer equals none of the five radios, so for the modes without a radio the loop
        // expects every one to be off.
        KvToggleButton* shown = c.shown_on ? &(dialog->*c.shown_on)() : nullptr;
        for (auto* radio : radios)
            EXPECT_EQ(radio->getToggleState(), radio == shown) << radio->getText();
        if (c.chosen != nullptr)
        {
            auto& chosen = (dialog->*c.chosen)();
            // The point is relative to the control: 10 from its left edge and half its height,
            // which is y = 12 for a height of 25.
            KV::Test::clickMouse(chosen, {10, chosen.getHeight() / 2});
            for (auto* radio : radios)
                EXPECT_EQ(radio->getToggleState(), radio == &chosen) << "one radio group: " << radio->getText();
            EXPECT_EQ(KV::Util::KvAssertionControl::getAssertMode(), c.opened_with) << "nothing before Ok";
        }
        KV::Test::clickMouse(dialog->okButton());
        EXPECT_EQ(closed(), 1);
        EXPECT_EQ(KV::Util::KvAssertionControl::getAssertMode(), c.after_ok);
    }
}

struct CloseCase
{
    // Serves as trace text and as selector: a string that matches none of the comparisons below
    // takes the close button branch.
    const char* how;
    int result;
};

// Cancel, Escape, the window's close button and CloseDialog for the dialog's
// own id (after one for another id, which leaves it open) apply nothing.
TEST_F(KvDebugSettingsDialogTest, EveryWayOutButOkAppliesNothing)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // CloseDialog ends with 1, the same result as Ok, so the result cannot prove that nothing was
    // applied. The mode and the thread count are checked for that.
    const CloseCase cases[] = {{"Cancel", 2}, {"Escape", 0}, {"close button", 0}, {"CloseDialog", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->busyThreadsToggle().getToggleState());
        EXPECT_EQ(dialog->busyThreadsLabel().getText(), juce::String(juce::SystemStats::getNumCpus()))
            << "no busy thread: the logical processors";
        // Both settings are changed before leaving, so a way out that applied them would show in
        // the final mode or thread count.
        KV::Test::clickMouse(dialog->assertDisabledToggle(), {10, 12});
        KV::Test::clickMouse(dialog->busyThreadsToggle(), {10, 12});
        EXPECT_TRUE(dialog->busyThreadsToggle().getToggleState());
        if (juce::String(c.how) == "Cancel")
            KV::Test::clickMouse(dialog->cancelButton());
        else if (juce::String(c.how) == "Escape")
            KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
        else if (juce::String(c.how) == "CloseDialog")
        {
            KV::Test::postCloseDialog(KV::UI::KvDialogId::About);
            // The message for the other id must have been handled before the window is examined;
            // otherwise the window would count as still open merely because nothing had arrived
            // yet.
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
            EXPECT_TRUE(m_window != nullptr && m_window->isCurrentlyModal()) << "another dialog's id";
            KV::Test::postCloseDialog(KV::UI::KvDialogId::DebugSettings);
        }
        else
            m_window->closeButtonPressed();
        EXPECT_EQ(closed(), c.result);
        EXPECT_EQ(KV::Util::KvAssertionControl::getAssertMode(), AssertionMode::AssertionsEnabled);
        EXPECT_EQ(cpu().getNumBusyThreads(), 0);
    }
}

struct BusyCase
{
    const char* typed;
    // A negative marker is needed because 0 is a real outcome: "-4" is raised to 0 threads.
    int expected;  // -1: the running threads are left alone
};

// With three busy threads running the dialog shows them; Ok replaces them by
// the number typed, limited to 0 ... the logical processors; text that is not
// a number changes nothing and is reported.
TEST_F(KvDebugSettingsDialogTest, OkStartsTheTypedNumberOfBusyThreadsWithinTheProcessorCount)
{
    // The busy threads are limited to the processors the system lists.
    const int processors = juce::SystemStats::getNumCpus();
    if (processors < 3)
        GTEST_SKIP() << "the test asks for three busy threads";
    KV_TEST_ON_PRIVATE_DISPLAY();
    const BusyCase cases[] = {{"2", 2}, {"100000", processors}, {"-4", 0}, {"abc", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        cpu().startBusyThreads(3);
        // Threads appear in the kernel's list some time after the start call. Waiting for all
        // three gives "abc" a settled count that must then stay the same.
        ASSERT_TRUE(KV::Test::waitUntil([] { return busyThreadsRunning() == 3; }));
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->busyThreadsToggle().getToggleState());
        EXPECT_EQ(dialog->busyThreadsLabel().getText(), "3");
        // Created anew for each round and before Ok is clicked, so the report, or its absence,
        // belongs to this text alone.
        KV::Test::KvLogCapture log;
        typeCount(dialog->busyThreadsLabel(), c.typed);
        KV::Test::clickMouse(dialog->okButton());
        EXPECT_EQ(closed(), 1);
        // For "abc" the marker -1 becomes 3, the number started above; for "2" the expected count
        // is 2.
        const int expected = c.expected < 0 ? 3 : c.expected;
        EXPECT_TRUE(KV::Test::waitUntil([&] { return busyThreadsRunning() == expected; }))
            << busyThreadsRunning() << " running";
        // Numbers out of range are limited without this report; just the text that is no number
        // causes it.
        EXPECT_EQ(log.contains("is not a number"), c.expected < 0);
        // The next round starts three threads again and waits for exactly three, so the ones left
        // by this round have to go first.
        cpu().stopBusyThreads();
    }
}

// The processors this thread may run on, from the kernel.
int coresOfThisThread()
{
    return static_cast<int>(KV::Test::cpusOfThread(0).size());
}

struct CoreCase
{
    bool toggle_on;
    const char* typed; // null: the field as opened
    // Also tells how the dialog should look when reopened: its toggle is off for 0 and for a limit
    // equal to the processor count.
    int expected;      // the limit recorded; 0: none
};

// Opened with a limit of 2 in force the dialog shows it; Ok limits the
// process to the number typed (within 1 ... the processors), Ok with the
// toggle off lifts the limit, text that is not a number keeps it. The limit
// is read back from the kernel.
TEST_F(KvDebugSettingsDialogTest, OkLimitsTheCoresToTheTypedNumberOrLiftsTheLimit)
{
    const int processors = juce::SystemStats::getNumCpus();
    if (processors < 3)
        GTEST_SKIP() << "the test limits to two cores and fewer";
    // The process may start with fewer processors than the machine has.
    const int allowed = coresOfThisThread();
    // The machine's processor count can pass the check above while the process itself is confined
    // to one. The assertion of exactly two cores in the loop could then not hold.
    if (allowed < 2)
        GTEST_SKIP() << "this process may run on one processor only: no limit of two can narrow it";
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The lower bound is 1 here, not 0 as for busy threads, so "0" and "-3" both end at 1. "abc"
    // keeps the 2 in force, and the last row switches the limit off.
    const CoreCase cases[] = {{true, nullptr, 2}, {true, "1", 1},          {true, "0", 1},
                              {true, "-3", 1},   {true, "100000", processors}, {true, "abc", 2},
                              {false, nullptr, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : (c.toggle_on ? "as opened" : "toggle off"));
        // Imposed again in each round, because the round before may have left another limit or
        // none.
        cpu().restrictAvailableCpuCores(2);
        ASSERT_EQ(coresOfThisThread(), 2);
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->maxCpuCoresToggle().getToggleState());
        EXPECT_EQ(dialog->maxCpuCoresLabel().getText(), "2");
        if (c.typed != nullptr)
            typeCount(dialog->maxCpuCoresLabel(), c.typed);
        // The toggle is on when the dialog opens with a limit, so a single click turns it off.
        if (!c.toggle_on)
            KV::Test::clickMouse(dialog->maxCpuCoresToggle(), {10, 12});
        KV::Test::clickMouse(dialog->okButton());
        EXPECT_EQ(closed(), 1);
        EXPECT_EQ(cpu().getNumMaxCpuCores(), c.expected);
        // The recorded limit can exceed what the process may use. With 8 processors and 4 allowed,
        // "100000" records 8 while the kernel reports min(8, 4) = 4; a lifted limit gives back the
        // 4.
        EXPECT_EQ(coresOfThisThread(), c.expected == 0 ? allowed : std::min(c.expected, allowed));
        // A second opening shows how the new limit is presented. With 8 processors, a limit of 1
        // turns the toggle on, but 8 restricts nothing and leaves it off.
        dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->maxCpuCoresToggle().getToggleState(), c.expected != 0 && c.expected != processors)
            << "on while a limit below the processors is in force";
        KV::Test::clickMouse(dialog->cancelButton());
        // The window must be gone before the next round opens another; the result does not matter
        // here.
        closed();
    }
}

// At the launcher's 420 x 310 with the default label font; a screenshot of
// the real window.
TEST_F(KvDebugSettingsDialogTest, ControlsSitAtTheirPlacesInTheLaunchersWindow)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getWidth(), 420);
    EXPECT_EQ(dialog->getHeight(), 310);
    struct Row
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    // The caption's width depends on its text and font, so the table takes it from the label
    // itself and cannot detect a wrong one. The separate lower bound of 40 covers that.
    const int text_width = dialog->assertModeLabel().getWidth();
    // Bounds are relative to the dialog. The radios follow every 30 pixels from y = 110 to 230,
    // and Ok ends at 300 + 100 = 400, 20 short of the right edge.
    const Row rows[] = {
        {&dialog->maxCpuCoresToggle(), {20, 20, 200, 25}},
        {&dialog->maxCpuCoresLabel(), {240, 20, 125, 25}},
        {&dialog->busyThreadsToggle(), {20, 65, 200, 25}},
        {&dialog->busyThreadsLabel(), {240, 65, 125, 25}},
        {&dialog->assertModeLabel(), {20, 110, text_width, 15}},
        {&dialog->assertEnabledToggle(), {240, 110, 200, 25}},
        {&dialog->assertThrowErrorToggle(), {240, 140, 200, 25}},
        {&dialog->assertThrowExceptionToggle(), {240, 170, 200, 25}},
        {&dialog->assertDebugBreakToggle(), {240, 200, 200, 25}},
        {&dialog->assertDisabledToggle(), {240, 230, 200, 25}},
        {&dialog->okButton(), {300, 275, 100, 25}},
        {&dialog->cancelButton(), {190, 275, 100, 25}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.control->getBounds(), row.bounds) << row.control->getName();
    EXPECT_GT(text_width, 40) << "\"Assert mode\" fits its label";

    // The screenshot covers the whole screen, so bounds inside the dialog must be shifted by its
    // screen position before they can address pixels.
    const auto origin = dialog->getScreenPosition();
    const auto field = dialog->busyThreadsLabel().getBounds() + origin;
    // An open window is not necessarily painted yet, so the capture waits for the number's colour
    // to appear in its field.
    const juce::Image shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
        { return KV::Test::areaHoldsColour(image, field, juce::Colour(0xFFD9D9D9), 40); });
    ASSERT_TRUE(shot.isValid());
    KV::Test::writeArtefact(shot, "debug_settings.png");
    // The first control starts at 20, 20, so this point shows the bare background.
    KV_EXPECT_PIXEL(shot, origin.x + 5, origin.y + 5, 0xFF1C1C1C);
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, field, juce::Colour(0xFFD9D9D9), 40)) << "the busy-thread number";
    const auto caption = dialog->assertModeLabel().getBounds() + origin;
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, caption, juce::Colours::white, 80)) << "the caption";
    KV::Test::clickMouse(dialog->cancelButton());
    closed();
}
} // namespace
