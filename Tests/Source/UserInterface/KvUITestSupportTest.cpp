#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Support/KvDispatchWatchdog.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "Support/UI/KvXServer.h"

namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

// A small window with a button and a text editor, on screen at a fixed place.
class KvInputWindow : public juce::Component
{
public:
    KvInputWindow()
    {
        addAndMakeVisible(m_button);
        addAndMakeVisible(m_editor);
        m_button.onClick = [this] { ++m_clicks; };
        m_button.setBounds(10, 10, 120, 25);
        m_editor.setBounds(10, 50, 200, 25);
        setSize(300, 100);
        addToDesktop(0);
        setTopLeftPosition(50, 50);
        setVisible(true);
    }

    // Whether the screen shows the button (a pixel of its face).
    bool shows(const juce::Image& screen) const
    {
        const auto inside = m_button.getScreenBounds().getTopLeft() + juce::Point<int>(4, 12);
        return screen.getPixelAt(inside.x, inside.y).getARGB() == 0xFF333333u;
    }

    // The X server clicks whatever window lies at a point: the button must
    // be on screen first.
    bool onScreen()
    {
        if (!KV::Test::pumpMessageLoopUntil([this] { return getPeer() != nullptr && isShowing(); }))
            return false;
        return shows(KV::Test::captureRootWindowWhen([this](const juce::Image& screen) { return shows(screen); }));
    }

    juce::TextButton m_button{"Press"};
    juce::TextEditor m_editor;
    int m_clicks = 0;
};

using KvUITestSupportTest = KV::Test::KvUITest;

TEST_F(KvUITestSupportTest, InputThroughTheWindowPeerReachesButtonsAndKeys)
{
    KvInputWindow window;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    KV::Test::clickMouse(window.m_button);
    EXPECT_EQ(window.m_clicks, 1);
    KV::Test::pressKey(window.m_editor, juce::KeyPress('k', juce::ModifierKeys(), 'k'));
    EXPECT_EQ(window.m_editor.getText(), "k");
}

// Real X events, on a server of the test's own so that no other test's window
// lies over the button.
TEST_F(KvUITestSupportTest, RealXServerEventsReachTheWindow)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvInputWindow window;
    ASSERT_TRUE(window.onScreen());
    ASSERT_TRUE(KV::Test::clickThroughXServer(window.m_button.getScreenBounds().getCentre()));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.m_clicks == 1; }));

    const auto screen = KV::Test::captureRootWindowWhen([&](const juce::Image& image) { return window.shows(image); });
    ASSERT_TRUE(screen.isValid());
    EXPECT_TRUE(window.shows(screen)) << "the capture shows the window";
}

// The framework reads its X connection when data arrive on it. Events that
// arrive while it waits there for a reply (it asks the server about the
// focus or the pointer on its own) are queued by Xlib and stay unhandled
// until more data come, which on a quiet display is never: a real click or
// key a busy machine delivered at such a moment was lost to the test waiting
// for its effect. The test support's waits have the windows read them.
TEST_F(KvUITestSupportTest, XEventsQueuedWhileTheFrameworkWaitsForAReplyAreHandledWhileATestWaits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvInputWindow window;
    ASSERT_TRUE(window.onScreen());
    const auto centre = window.m_button.getScreenBounds().getCentre();
    // The server has sent the click's events once the call returns; the
    // framework's question then reads them into Xlib's queue with its reply.
    ASSERT_TRUE(KV::Test::XServer::fakeClick(centre.x, centre.y));
    static_cast<void>(window.getPeer()->isFocused());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.m_clicks == 1; }));
}

// An injected drag or held press takes the button as held in the current
// modifiers while it lasts, as the framework's own handling of a real press
// does: its handlers of the pointer crossing into or out of a window release
// a drag unless those modifiers hold a button. On a shared X server another
// test's window leaving the place under the pointer sent such a crossing
// halfway through a knob drag, which then committed early.
TEST_F(KvUITestSupportTest, InjectedDragsAndPressesHoldTheButtonUntilTheRelease)
{
    struct PressWindow : juce::Component
    {
        std::vector<bool> held_while_dragged;
        bool held_at_release = true;
        void mouseDrag(const juce::MouseEvent&) override
        {
            held_while_dragged.push_back(juce::ModifierKeys::currentModifiers.isLeftButtonDown());
        }
        void mouseUp(const juce::MouseEvent&) override
        {
            held_at_release = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        }
    } window;
    window.setSize(300, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    KV::Test::dragMouse(window, {{20, 20}, {40, 20}, {60, 20}}, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(window.held_while_dragged, (std::vector<bool>{true, true}));
    EXPECT_FALSE(window.held_at_release);
    EXPECT_FALSE(juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
    EXPECT_FALSE(juce::ModifierKeys::currentModifiers.isShiftDown()) << "the drag's keys are given back";

    KV::Test::pressMouse(window, {20, 20});
    EXPECT_TRUE(juce::ModifierKeys::currentModifiers.isLeftButtonDown());
    KV::Test::releaseMouse(window, {20, 20});
    EXPECT_FALSE(window.held_at_release);
    EXPECT_FALSE(juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

// The framework counts a press as the next click of a series when it comes
// soon after earlier ones at the same place. A double click injected then
// must still be one double click: as the third click of a series begun by
// the case before it, a tree ignored it and a rename editor never opened.
TEST_F(KvUITestSupportTest, AnInjectedDoubleClickIsOneDoubleClickWhateverClickCameBefore)
{
    struct ClickWindow : juce::Component
    {
        std::vector<int> double_clicks;
        void mouseDoubleClick(const juce::MouseEvent& event) override
        {
            double_clicks.push_back(event.getNumberOfClicks());
        }
    } window;
    window.setSize(300, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    const juce::Point<int> place(40, 40);
    const std::vector<std::pair<const char*, std::function<void()>>> before = {
        {"nothing", [] {}},
        {"a click at the place", [&] { KV::Test::clickMouse(window, place); }},
        {"a double click at the place", [&] { KV::Test::doubleClickMouse(window, place); }},
    };
    for (const auto& [label, action] : before)
    {
        SCOPED_TRACE(label);
        action();
        window.double_clicks.clear();
        KV::Test::doubleClickMouse(window, place);
        EXPECT_EQ(window.double_clicks, std::vector<int>{2});
    }
}

TEST_F(KvUITestSupportTest, AlertsAreAnsweredWithoutAHumanBothSynchronousAndAsynchronous)
{
    // Synchronous: the answerer presses the button from inside the box's modal loop.
    KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); }, "No");
    const bool ok = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Title", "Proceed?",
                                                        "Yes", "No", nullptr, nullptr);
    EXPECT_TRUE(answerer.hasAnswered());
    EXPECT_FALSE(ok);

    // Asynchronous: found, pressed, result read from its callback.
    KV::Test::KvModalResult result;
    juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                     .withIconType(juce::MessageBoxIconType::InfoIcon)
                                     .withTitle("Info")
                                     .withMessage("Done.")
                                     .withButton("One")
                                     .withButton("Two"),
                                 result.function());
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (alert = KV::Test::findAlertWindow()) != nullptr; }));
    EXPECT_TRUE(KV::Test::pressButton(*alert, "One"));
    ASSERT_TRUE(result.waitForResult());
    EXPECT_EQ(result.result(), 1);
}

// A modal component up for the test's duration.
class KvModalProbe
{
public:
    KvModalProbe()
    {
        m_component.setSize(50, 50);
        m_component.addToDesktop(0);
        m_component.setVisible(true);
        m_component.enterModalState(false);
    }
    ~KvModalProbe() { m_component.exitModalState(0); }

private:
    juce::Component m_component;
};

int interceptedFailures(const std::function<void()>& action, const std::string& text)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        action();
    }
    int count = 0;
    for (int i = 0; i < results.size(); ++i)
        if (std::string(results.GetTestPartResult(i).message()).find(text) != std::string::npos)
            ++count;
    return count;
}

TEST_F(KvUITestSupportTest, TheLockGuardFailsALockHeldOnTheMessageThreadUnderAModalComponent)
{
    KvModalProbe modal;
    const int failures = interceptedFailures(
        [this] {
            KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.tryLock(AccessType::Read));
            // Until the guard's timer has looked while the lock is held.
            const int before = m_lock_guard.modalChecks();
            // (A failure here would be intercepted: the checks after it see a time-out.)
            static_cast<void>(
                KV::Test::pumpMessageLoopUntil([&] { return m_lock_guard.modalChecks() > before; }));
            lock.unlock(AccessType::Read);
        },
        "holds a project-data lock while a modal component is up");
    EXPECT_GT(failures, 0);
}

TEST_F(KvUITestSupportTest, TheLockGuardFailsABlockingRequestOnTheMessageThread)
{
    // The lock's own check fires too: the request is refused on purpose.
    const KV::Test::KvExpectedFailedChecks refused("Calling lock() in main thread is not allowed");
    const int failures = interceptedFailures(
        [] { KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION); },
        "Blocking project-data lock request on the message thread");
    EXPECT_EQ(failures, 1);
}

TEST_F(KvUITestSupportTest, TheLockGuardStaysSilentWhileAnotherThreadHoldsTheLock)
{
    KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    KvModalProbe modal;
    const int failures = interceptedFailures(
        [this]
        {
            const int before = m_lock_guard.modalChecks();
            // (A failure here would be intercepted: the checks after it see a time-out.)
            static_cast<void>(
                KV::Test::pumpMessageLoopUntil([&] { return m_lock_guard.modalChecks() > before; }));
        },
        "project-data lock");
    EXPECT_EQ(failures, 0);
    EXPECT_GT(m_lock_guard.modalChecks(), 0);
}
} // namespace

namespace
{
// A message that posts the next before it returns keeps the message queue
// from running dry: the framework's dispatch call then never returns, and
// the wait's own time-out is never looked at. The watchdog ends the program,
// naming the test, instead of letting it hang.
TEST(KvDispatchWatchdogTest, AMessageLoopThatNeverRunsDryStopsTheProgramNamingTheTest)
{
    EXPECT_EXIT(
        {
            KV::Test::KvDispatchWatchdog::setGrace(std::chrono::milliseconds(500));
            auto again = std::make_shared<std::function<void()>>();
            *again = [again] { juce::MessageManager::callAsync(*again); };
            juce::MessageManager::callAsync(*again);
            static_cast<void>(KV::Test::pumpMessageLoopUntil([] { return false; }, std::chrono::milliseconds(50)));
            std::fprintf(stderr, "the wait returned\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1),
        "KvDispatchWatchdogTest\\.AMessageLoopThatNeverRunsDryStopsTheProgramNamingTheTest: a wait of the message "
        "loop \\(time-out 50 ms\\) had not returned 500 ms after its time-out");
}

// A wait inside a handler holds the enclosing wait in its dispatch call for
// longer than the enclosing wait's bound: the bound is the inner wait's
// while it runs, and the program goes on.
TEST(KvDispatchWatchdogTest, AWaitInsideAHandlerHoldsItsOwnBound)
{
    EXPECT_EXIT(
        {
            KV::Test::KvDispatchWatchdog::setGrace(std::chrono::milliseconds(2000));
            bool inner_done = false;
            juce::MessageManager::callAsync([&inner_done] {
                KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(3000));
                inner_done = true;
            });
            static_cast<void>(
                KV::Test::pumpMessageLoopUntil([&inner_done] { return inner_done; }, std::chrono::milliseconds(20)));
            std::_Exit(inner_done ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}
} // namespace
