/*
 * Tests a progress bar component together with the modal alert window it opens. Most cases work on
 * the fixture's own bar: they open its window, attach a recorder to the modal result, change text,
 * progress or the cancel button, then close and compare the result. The last two cases put a bar
 * inside a progress consumer and call that from other threads. Windows, reports and modal results
 * arrive through the message loop, so the tests pump it before they check. A result can be
 * recorded only once the window is modal, and has to be collected before the fixture or the next
 * case drops its recorder.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <latch>
#include <limits>
#include <memory>
#include <vector>

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Infrastructure/ThreadPool/KvThreadPoolProgressConsumer.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "Test/AutomatedTest/KvTestManager.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"

namespace
{
using namespace std::chrono_literals;
using KV::UI::KvProgressBar;

// The modal result of a window that was cancelled; one closed without a cancel ends with 0. A
// progress of 1.0 after the cancel brings the result back to 0, as the "cancel, 1.0, close" case
// shows.
constexpr int cancelled_result = std::numeric_limits<int>::min();

// Finds the first direct child that is a T or derives from it; grandchildren are not searched. The
// result is null if there is none, and most callers dereference it at once, so a child moved into
// a nested component would crash these tests rather than fail them.
template <class T>
T* childOfType(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*>(child))
            return typed;
    return nullptr;
}

// Records the keys that reach a window before the window handles them.
class KvKeyRecorder : public juce::KeyListener
{
public:
    // Returning false passes the key on, so the window still handles it as if nobody had listened.
    // Returning true would swallow Escape and make the test that uses this recorder meaningless.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key.isKeyCode(juce::KeyPress::escapeKey))
            ++escapes;
        return false;
    }
    bool keyStateChanged(bool is_down, juce::Component*) override
    {
        // Counts the release of any key, not just Escape, because this callback is not told which
        // key changed.
        if (!is_down)
            ++releases;
        return false;
    }
    int escapes = 0;
    int releases = 0;
};

// Counts the status-line reports (UpdateStatusInfo) the consumer posts.
class KvStatusLineCounter : public KV::Messaging::KvMessageListener<KvStatusLineCounter>
{
public:
    using Message = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                             KV::Messaging::KvMessagePayloadUpdateStatusInfo>;
    KvStatusLineCounter() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStatusLineCounter::on); }
    // Stops listening here, while count and on() still exist; by the time the base destructor
    // runs, the derived part is already gone.
    ~KvStatusLineCounter() override { stopListening(); }
    void on(const Message&) { ++count; }
    int count = 0;
};

class KvProgressBarTest : public KV::Test::KvUITest
{
protected:
    void TearDown() override
    {
        // A test that leaves early through a failed ASSERT may have left the flag on or a window
        // open, so both are put right here. The results are waited for last because they come
        // through the message loop after the close, and their recorders must still exist then.
        setTestRunning(false);
        m_bar.closeProgressWindow();
        for (auto& result : m_results)
        {
            EXPECT_TRUE(result.waitForResult()) << "every window ends";
        }
    }

    juce::Label& label() { return *childOfType<juce::Label>(m_bar); }
    juce::ProgressBar& progressBar() { return *childOfType<juce::ProgressBar>(m_bar); }
    // These three accessors reach the bar's children by type, since the tests hold no other handle
    // on them. They work whether or not a window is open, because the children belong to the bar
    // and not to the window.
    KV::UI::KvDrawableButton& cancelButton() { return *childOfType<KV::UI::KvDrawableButton>(m_bar); }
    // What the bar draws: the value it reads, as its accessibility value shows it.
    double shownProgress() { return progressBar().getAccessibilityHandler()->getValueInterface()->getCurrentValue(); }

    // The flag sits in the test manager and not in the fixture, so it outlasts a test unless it is
    // set back. The cast is needed because the setter is called on the concrete manager, not on
    // the interface.
    static void setTestRunning(bool running)
    {
        auto* manager = dynamic_cast<KV::Test::KvTestManager*>(InterfaceManager().getInterface<KV::Test::KvITestManager>());
        ASSERT_NE(manager, nullptr);
        manager->setTestRunning(running);
    }

    // As the progress consumer opens the window at a group's start; the
    // window's modal result is recorded.
    void start()
    {
        // The same bar is opened again and again, so text and progress left by the window before
        // are reset first. A leftover 1.0, for instance, would keep the bar disabled.
        m_bar.setText({});
        m_bar.setProgress(0.0);
        m_bar.showProgressWindow();
        // A failed ASSERT leaves only this helper; the calling test carries on, which is why some
        // tests check the window pointer again before they use it.
        ASSERT_NE(m_bar.getAlertWindow(), nullptr);
        // The modal manager attaches a callback only to a component that is already modal, so this
        // has to follow showProgressWindow(). It takes ownership of the callback; the recorder
        // behind it stays in m_results.
        juce::ModalComponentManager::getInstance()->attachCallback(m_bar.getAlertWindow(),
                                                                   m_results.emplace_back().callback());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_bar.isShowing(); }));
    }

    // Gives the open window the X keyboard focus, as a user's click would
    // (the alert window itself takes no component focus: keys go to it as the
    // modal component).
    void focusWindow()
    {
        auto* window = m_bar.getAlertWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(KV::Test::focusWindow(*window, false));
    }

    // The open window on screen once it shows what the check looks for (it
    // paints later), saved as an artefact.
    juce::Image capture(const juce::String& name, const std::function<bool(const juce::Image&)>& shows,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // Cuts the window out of the root picture. The bar fills the window from (0, 0), so
        // positions inside the bar serve directly as pixel positions in the result. The window
        // must be open, as its bounds are read on every call.
        const auto clipped = [this](const juce::Image& screen)
        { return screen.getClippedImage(m_bar.getAlertWindow()->getScreenBounds()); };
        // Nothing here checks that the wanted state was reached before the timeout, so callers
        // test the returned picture again.
        const juce::Image shot = clipped(KV::Test::captureRootWindowWhen(
            [&](const juce::Image& screen) { return shows(clipped(screen)); }, timeout));
        EXPECT_TRUE(KV::Test::writeArtefact(shot, name).existsAsFile());
        return shot;
    }

    // Results outlive the window: the modal manager calls them after it went.
    std::deque<KV::Test::KvModalResult> m_results;
    // Declared after m_results and therefore destroyed before it, so the recorders are still there
    // while the bar goes.
    KvProgressBar m_bar;
    // Raised by the cancel callbacks the tests install. The tests that check it set it to 0 before
    // each case.
    int m_cancels = 0;
};

TEST_F(KvProgressBarTest, ChildrenSitInTheWindowWithTheirLookAndTheInitialText)
{
    // The three escaped bytes are the UTF-8 form of a single ellipsis character. fromUTF8 is
    // needed because juce::String's plain char constructor expects ASCII.
    EXPECT_EQ(label().getText(), juce::String::fromUTF8("Process\xE2\x80\xA6"));
    EXPECT_EQ(label().findColour(juce::Label::textColourId), juce::Colour(0xFFBFBFBF));
    EXPECT_EQ(label().getJustificationType(), juce::Justification(juce::Justification::bottomLeft));
    EXPECT_FALSE(label().isEditableOnSingleClick() || label().isEditableOnDoubleClick());
    EXPECT_EQ(progressBar().findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xFF79C4E4));
    EXPECT_EQ(progressBar().findColour(juce::ProgressBar::backgroundColourId), juce::Colour(0xFF333333));
    EXPECT_FALSE(cancelButton().isVisible());
    EXPECT_FALSE(cancelButton().isEnabled());
    EXPECT_EQ(m_bar.getAlertWindow(), nullptr);

    start();
    EXPECT_EQ(label().getText(), juce::String::fromUTF8("Process\xE2\x80\xA6")) << "an empty text shows the caption";
    EXPECT_EQ(m_bar.getBounds(), juce::Rectangle<int>(0, 0, 280, 85));
    EXPECT_EQ(label().getBounds(), juce::Rectangle<int>(25, 0, 230, 42));
    // Bar and button share a centre line: the bar spans y 47 to 57 and the button 42 to 62, both
    // centred on 52. The bar ends at x = 235, which leaves 5 pixels before the button at 240.
    EXPECT_EQ(progressBar().getBounds(), juce::Rectangle<int>(25, 47, 210, 10));
    EXPECT_EQ(cancelButton().getBounds(), juce::Rectangle<int>(240, 42, 20, 20));

    // Centred on the main display, then 120 pixels higher.
    auto* window = m_bar.getAlertWindow();
    // The user area leaves out task bars and the like. With an area of 1920 x 1080 at the origin
    // the centre is (960, 540), so the window is expected at x = 960 - 140 = 820 and y = 540 - 42
    // - 120 = 378; 42 is half of 85, rounded down.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(window->getScreenBounds(),
              juce::Rectangle<int>(area.getCentreX() - 140, area.getCentreY() - 42 - 120, 280, 85));
    EXPECT_TRUE(window->isCurrentlyModal());
    EXPECT_EQ(window->getName(), "");
    m_bar.closeProgressWindow();
    // The pointer is null as soon as the close returns, with no pumping in between; the modal
    // result follows later.
    EXPECT_EQ(m_bar.getAlertWindow(), nullptr);
}

enum class Step
{
    Start,
    Half,
    Full,
    ShowCancel,
    Cancel,
    Close
};

// One scripted run and what it should leave behind. cancels, enabled and open describe the state
// right after the last step, before the closing clean-up; results is compared after it.
struct SequenceCase
{
    const char* name;
    std::vector<Step> steps;
    int cancels;
    bool enabled;
    bool open;
    // One per window, in the order they were opened; a window still open
    // after the steps is closed at the end.
    std::vector<int> results;
};

// Runs the scripts one after another on the same bar, so each must cope with what the one before
// left. In "cancel, 1.0, close" the click raises m_cancels to 1 and disables the bar, the 1.0 then
// lifts the cancelled result, and the close ends the window with 0 while the bar stays disabled.
TEST_F(KvProgressBarTest, CallSequencesEndTheWindowWithTheirResult)
{
    const std::vector<SequenceCase> cases{
        {"start, 50 %, close", {Step::Start, Step::Half, Step::Close}, 0, true, false, {0}},
        {"cancel set, cancel", {Step::ShowCancel, Step::Start, Step::Cancel}, 1, false, true, {cancelled_result}},
        {"cancel, close", {Step::ShowCancel, Step::Start, Step::Cancel, Step::Close}, 1, false, false, {cancelled_result}},
        {"cancel, 1.0, close", {Step::ShowCancel, Step::Start, Step::Cancel, Step::Full, Step::Close}, 1, false, false, {0}},
        {"cancel, close, start, close",
         {Step::ShowCancel, Step::Start, Step::Cancel, Step::Close, Step::Start, Step::Close}, 1, true, false,
         {cancelled_result, 0}},
        {"close without a window, second close", {Step::Close, Step::Start, Step::Close, Step::Close}, 0, true, false, {0}},
        {"1.0 without cancel", {Step::Start, Step::Full}, 0, false, true, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case waited for each of its results at its end, so no recorder is dropped
        // while its callback is still to come.
        m_results.clear();
        m_cancels = 0;
        m_bar.setCancelCallback([this] { ++m_cancels; });
        // Undoes a ShowCancel from the case before; a script that wants to click the button has to
        // show it itself.
        m_bar.setCancelButtonVisible(false);
        for (const Step step : c.steps)
        {
            switch (step)
            {
            case Step::Start:
                start();
                break;
            case Step::Half:
                m_bar.setProgress(0.5);
                break;
            case Step::Full:
                m_bar.setProgress(1.0);
                break;
            case Step::ShowCancel:
                m_bar.setCancelButtonVisible(true);
                break;
            case Step::Cancel:
                // Makes a script that clicks without showing the button first fail here, rather
                // than later through a wrong cancel count.
                ASSERT_TRUE(cancelButton().isShowing());
                KV::Test::clickMouse(cancelButton());
                break;
            case Step::Close:
            {
                // Has to be read before the close, which clears the pointer. Without a window
                // there is no new result to wait for, and in the script that begins with Close
                // m_results is still empty, so back() would be undefined.
                const bool was_open = m_bar.getAlertWindow() != nullptr;
                m_bar.closeProgressWindow();
                // The result is read before the next window opens: a new window at
                // the same address would take over the modal manager's record.
                if (was_open)
                {
                    ASSERT_TRUE(m_results.back().waitForResult());
                }
                break;
            }
            }
        }
        EXPECT_EQ(m_cancels, c.cancels);
        EXPECT_EQ(m_bar.isEnabled(), c.enabled);
        EXPECT_EQ(m_bar.getAlertWindow() != nullptr, c.open);
        if (c.open)
        {
            EXPECT_TRUE(m_bar.getAlertWindow()->isCurrentlyModal()) << "a cancel leaves the window to its owner";
        }
        // Ends the window of scripts that leave it open, such as "cancel set, cancel", whose
        // result arrives only now. For the others it is one more close without a window, which
        // must add no result.
        m_bar.closeProgressWindow();
        std::vector<int> results;
        for (auto& result : m_results)
        {
            ASSERT_TRUE(result.waitForResult());
            results.push_back(result.result());
        }
        // Comparing the whole list also checks the number of windows: two Start steps must give
        // exactly two results, in order.
        EXPECT_EQ(results, c.results);
    }
}

// The bar shows values outside 0 to 1 as its nearest end (below 0 it would
// spin as for work of unknown length); only 1 or more disables the window.
TEST_F(KvProgressBarTest, ProgressIsShownClampedAndOnlyTheEndDisables)
{
    struct Case
    {
        double value;
        double shown;
        bool enabled;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // One window takes these values in turn, so the list also shows that being disabled is not
    // final: 1.5 leaves the bar disabled, and NaN straight after it reads as 0.0 and enables it
    // again. 0.999 checks that a value just short of the end does not count as the end.
    const std::vector<Case> cases{{0.25, 0.25, true}, {-0.5, 0.0, true},   {1.0, 1.0, false},    {1.5, 1.0, false},
                                  {std::nan(""), 0.0, true}, {inf, 1.0, false}, {-inf, 0.0, true}, {0.999, 0.999, true}};
    start();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        m_bar.setProgress(c.value);
        // An exact comparison, so the value must come through as a double without rounding: 0.999
        // would change on its way through a float. The value read is the target, not the animated
        // position, so no waiting is needed.
        EXPECT_EQ(shownProgress(), c.shown);
        EXPECT_EQ(m_bar.isEnabled(), c.enabled);
        EXPECT_EQ(cancelButton().isEnabled(), false) << "the hidden button stays off";
    }
    m_bar.closeProgressWindow();
}

TEST_F(KvProgressBarTest, EscapeCancelsOnlyThroughTheShownButton)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    for (const bool shown : {false, true})
    {
        SCOPED_TRACE(shown ? "button shown" : "button hidden");
        m_cancels = 0;
        m_bar.setCancelCallback([this] { ++m_cancels; });
        m_bar.setCancelButtonVisible(shown);
        start();
        focusWindow();
        KvKeyRecorder keys;
        m_bar.getAlertWindow()->addKeyListener(&keys);
        ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_bar.getAlertWindow(), {"Escape"}));
        // With the button hidden, Escape should have no effect, and the checks below would pass
        // even before the key arrived. The recorder proves that the press and a release have
        // reached the window.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return keys.escapes == 1 && keys.releases >= 1; }));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_cancels == (shown ? 1 : 0); }));
        EXPECT_EQ(m_cancels, shown ? 1 : 0);
        EXPECT_EQ(m_bar.isEnabled(), !shown);
        ASSERT_NE(m_bar.getAlertWindow(), nullptr);
        EXPECT_TRUE(m_bar.getAlertWindow()->isCurrentlyModal()) << "Escape must not end the window under the running work";
        // The window holds just a pointer to the recorder, which lives for this pass only, so it
        // is taken off while the window still exists.
        m_bar.getAlertWindow()->removeKeyListener(&keys);
        m_bar.closeProgressWindow();
        ASSERT_TRUE(m_results.back().waitForResult());
        EXPECT_EQ(m_results.back().result(), shown ? cancelled_result : 0);
    }
}

TEST_F(KvProgressBarTest, OpeningWhileOpenReplacesTheWindow)
{
    start();
    // A SafePointer turns null when its component is deleted, which proves that the first window
    // is gone and not merely hidden. A raw pointer could not tell, as the new window may get the
    // same address.
    juce::Component::SafePointer<juce::AlertWindow> first(m_bar.getAlertWindow());
    start();
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(m_bar.getAlertWindow(), nullptr);
    EXPECT_EQ(m_bar.getParentComponent(), m_bar.getAlertWindow());
    EXPECT_TRUE(m_bar.getAlertWindow()->isCurrentlyModal());
    EXPECT_TRUE(m_bar.isShowing());
    m_bar.closeProgressWindow();
    for (auto& result : m_results)
        EXPECT_TRUE(result.waitForResult());
}

// While a self-test runs the window must not take the keyboard focus from
// the window the test works in.
TEST_F(KvProgressBarTest, KeyboardFocusIsNotTakenWhileASelfTestRuns)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    for (const bool test_running : {false, true})
    {
        SCOPED_TRACE(test_running ? "self-test running" : "no self-test");
        // Set before the window opens, since opening is the moment at which the focus is taken or
        // left alone.
        setTestRunning(test_running);
        juce::TextEditor editor;
        editor.setSize(200, 24);
        // Declared after the editor, so the host window is destroyed before the content it shows.
        KV::Test::KvTestWindow host(editor, 240, 60);
        KV::Test::clickMouse(editor);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return editor.hasKeyboardFocus(false); }));

        // Opened directly and not through start(), whose pumping could let further focus events in
        // before the checks below.
        m_bar.showProgressWindow();
        juce::ModalComponentManager::getInstance()->attachCallback(m_bar.getAlertWindow(),
                                                                   m_results.emplace_back().callback());
        // The X server's input focus as the window opened (later input to a
        // window it blocks hands the focus to it, as for any modal window).
        EXPECT_EQ(m_bar.getAlertWindow()->getPeer()->isFocused(), !test_running);
        // Together with the check above, exactly one of the two windows has the focus: the
        // progress window normally, the editor's host during a self-test.
        EXPECT_EQ(host.getPeer()->isFocused(), test_running);
        m_bar.closeProgressWindow();
    }
}

// What the user sees mid-run: text, bar, and the cancel button when the work
// can be cancelled; after a cancel everything shows disabled.
TEST_F(KvProgressBarTest, ScreenshotsMidRunWithAndWithoutCancelAndAfterCancel)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    struct Case
    {
        const char* file;
        bool cancel_shown;
        bool cancelled;
    };
    const juce::Colour icon_normal(0xFFD8D852), icon_disabled(0xFF808080), bar_done(0xFF79C4E4),
        bar_rest(0xFF333333), text(0xFFBFBFBF);
    for (const Case c : {Case{"progress_mid_run.png", false, false}, Case{"progress_mid_run_cancel.png", true, false},
                         Case{"progress_cancelled.png", true, true}})
    {
        SCOPED_TRACE(c.file);
        m_bar.setCancelCallback([this] { ++m_cancels; });
        m_bar.setCancelButtonVisible(c.cancel_shown);
        start();
        m_bar.setText("Layout: Side A");
        // Half of the 210-pixel bar is 105, so the fill should end at x = 25 + 105 = 130. The
        // probe at x = 115 turns colour shortly before that, and the strip from 145 to 225 has to
        // stay free of the fill.
        m_bar.setProgress(0.5);
        // The bar moves up to its value at its own pace.
        const auto halfDone = [&](const juce::Image& shot)
        { return KV::Test::isNearColour(shot.getPixelAt(25 + 90, 47 + 5), bar_done); };
        // The middle of the 20 x 20 button at (240, 42), with 5 pixels left off on each side.
        const juce::Rectangle<int> icon{240 + 5, 42 + 5, 10, 10};
        // Waiting for the fill before the click means that the cancelled picture, too, shows a
        // half-filled bar.
        ASSERT_TRUE(halfDone(capture(c.file, halfDone, 30s)));
        if (c.cancelled)
        {
            KV::Test::clickMouse(cancelButton());
        }
        // Once the window shows the state: text and icon dimmed after a cancel.
        const juce::Image shot = capture(c.file,
                                         [&](const juce::Image& image)
                                         {
                                             // Comparing with the flag makes one condition serve
                                             // both states: full-strength text must be present
                                             // without a cancel and absent after one, and the grey
                                             // icon the other way round.
                                             return halfDone(image) &&
                                                    KV::Test::areaHoldsColour(image, label().getBounds(), text, 8) ==
                                                        !c.cancelled &&
                                                    KV::Test::areaHoldsColour(image, icon, icon_disabled, 8) ==
                                                        c.cancelled;
                                         });
        KV_EXPECT_PIXEL(shot, 25 + 20, 47 + 5, bar_done.getARGB());
        KV_EXPECT_PIXEL(shot, 25 + 190, 47 + 5, bar_rest.getARGB());
        EXPECT_FALSE(KV::Test::areaHoldsColour(shot, {25 + 120, 47, 80, 10}, bar_done, 8));
        // Disabled text is drawn dimmer.
        EXPECT_EQ(KV::Test::areaHoldsColour(shot, label().getBounds(), text, 8), !c.cancelled);
        // With the button hidden neither icon colour may appear, so this check and the next also
        // cover the case without a button.
        EXPECT_EQ(KV::Test::areaHoldsColour(shot, icon, icon_normal, 8), c.cancel_shown && !c.cancelled);
        EXPECT_EQ(KV::Test::areaHoldsColour(shot, icon, icon_disabled, 8), c.cancelled);
        m_bar.closeProgressWindow();
    }
}

// A group opens the window before any job has reported a name: from its
// first paint the window shows a caption, and a report without a name (no
// named job running) does not blank it.
TEST_F(KvProgressBarTest, TheWindowHasACaptionFromItsFirstPaint)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto consumer = std::make_shared<KV::ThreadPool::KvProgressConsumer>(std::make_unique<KvProgressBar>());
    // The consumer owns this bar, so the reference is good only while the consumer lives. The
    // fixture's own m_bar plays no part here.
    auto& bar = dynamic_cast<KvProgressBar&>(consumer->getProgressWindow());
    const juce::Colour bar_rest(0xFF333333), text(0xFFBFBFBF);
    const juce::String caption = juce::String::fromUTF8("Process\xE2\x80\xA6");
    {
        KV::Test::KvBoundedThread group([&] { consumer->start(KV::ThreadPool::KvJobGroupId::GrooveProcessing); });
    }
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.getAlertWindow() != nullptr && bar.isShowing(); }, 30s));
    // Recorded in the fixture's list although the window belongs to another bar, so TearDown waits
    // for this result as well if the test leaves early.
    juce::ModalComponentManager::getInstance()->attachCallback(bar.getAlertWindow(), m_results.emplace_back().callback());
    const auto window_bounds = bar.getAlertWindow()->getScreenBounds();
    const auto label_bounds = childOfType<juce::Label>(bar)->getBounds();
    // Once the window is painted: its bar's empty track is on screen.
    const auto painted = [&](const juce::Image& screen)
    {
        const auto shot = screen.getClippedImage(window_bounds);
        return KV::Test::isNearColour(shot.getPixelAt(25 + 190, 47 + 5), bar_rest);
    };
    const auto first = KV::Test::captureRootWindowWhen(painted).getClippedImage(window_bounds);
    KV::Test::writeArtefact(first, "progress_first_paint.png");
    ASSERT_TRUE(KV::Test::isNearColour(first.getPixelAt(25 + 190, 47 + 5), bar_rest)) << "the window was painted";
    EXPECT_EQ(childOfType<juce::Label>(bar)->getText(), caption);
    // Looks for the text in the same picture that first showed the painted track, so a caption
    // drawn only later would not pass.
    EXPECT_TRUE(KV::Test::areaHoldsColour(first, label_bounds, text, 8)) << "the caption is drawn";

    {
        KV::Test::KvBoundedThread report([&] { consumer->progressUpdate(10.0, {}); });
    }
    // The report's value and text are set together.
    auto& progress_bar = *childOfType<juce::ProgressBar>(bar);
    // Reports are in percent while the bar runs from 0 to 1, so 10.0 becomes about 0.1. The
    // threshold of 0.05 lies between that and the starting 0.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return progress_bar.getAccessibilityHandler()->getValueInterface()->getCurrentValue() > 0.05; }, 30s));
    EXPECT_EQ(childOfType<juce::Label>(bar)->getText(), caption);
    {
        KV::Test::KvBoundedThread end([&] { consumer->stop(); });
    }
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.getAlertWindow() == nullptr; }, 30s));
    ASSERT_TRUE(m_results.back().waitForResult());
}

// A job group reporting from several worker threads, as the pool does: the
// window follows, a cancel from it reaches the workers, and it ends closed.
TEST_F(KvProgressBarTest, WindowFollowsAGroupReportingFromWorkerThreads)
{
    for (const bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "run to the end");
        auto consumer = std::make_shared<KV::ThreadPool::KvProgressConsumer>(std::make_unique<KvProgressBar>());
        auto& bar = dynamic_cast<KvProgressBar&>(consumer->getProgressWindow());
        constexpr int workers = 4;
        constexpr int reports = 50;
        KvStatusLineCounter status;
        std::atomic<bool> cancel_requested{false};
        std::atomic<int> finished{0};
        std::atomic<int> reported{0};
        // Counts the four workers and the owner thread. The owner arrives only after start() has
        // returned, so no worker reports before the group has begun.
        std::latch go(workers + 1);

        KV::Test::KvBoundedThread owner([&] {
            KV::Messaging::KvMessageHandler::postMessageAsync(KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage(
                [&cancel_requested] { cancel_requested = true; }, true));
            consumer->start(KV::ThreadPool::KvJobGroupId::GrooveProcessing);
            go.arrive_and_wait();
        });
        // The lambdas refer to the counters, the latch and the consumer of this pass. Declared
        // after them, the threads are also destroyed before them.
        std::vector<std::unique_ptr<KV::Test::KvBoundedThread>> threads;
        // w is captured by value because the loop variable changes and is gone while the workers
        // still run.
        for (int w = 0; w < workers; ++w)
            threads.push_back(std::make_unique<KV::Test::KvBoundedThread>([&, w] {
                go.arrive_and_wait();
                for (int r = 0; r < reports && !cancel_requested; ++r)
                {
                    // Stays short of the end on purpose: the values run from 100 / 51, about 1.96,
                    // to 5000 / 51, about 98.04. No worker can therefore disable the window or
                    // lift a cancelled result.
                    consumer->progressUpdate(100.0 * (r + 1) / (reports + 1), "Side " + juce::String(w));
                    // Counted once the report has been made, because a cancelled worker stops
                    // early and the total is then not known beforehand. A full run gives 4 * 50 +
                    // 1 = 201 with the last report.
                    ++reported;
                    std::this_thread::yield();
                }
                ++finished;
            }));

        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.getAlertWindow() != nullptr && bar.isShowing(); }, 30s));
        juce::ModalComponentManager::getInstance()->attachCallback(bar.getAlertWindow(), m_results.emplace_back().callback());
        auto& text = *childOfType<juce::Label>(bar);
        // Which worker's text shows first depends on timing, so only the common prefix is checked.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return text.getText().startsWith("Side "); }, 30s));
        if (cancel)
        {
            auto& button = *childOfType<KV::UI::KvDrawableButton>(bar);
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return button.isShowing(); }, 30s));
            KV::Test::clickMouse(button);
            // Checked without pumping: the cancel callback has to have run by the time the click
            // returns.
            EXPECT_TRUE(cancel_requested);
        }
        // All workers must be done before the closing report, or a late one could replace its
        // text.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished == workers; }, 60s));
        // Left out after a cancel, since a report of 100 percent would turn the window's result
        // back to 0.
        if (!cancel)
        {
            KV::Test::KvBoundedThread last([&] {
                consumer->progressUpdate(100.0, "Preview");
                ++reported;
            });
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return text.getText() == "Preview"; }, 30s));
            EXPECT_FALSE(bar.isEnabled());
        }
        {
            KV::Test::KvBoundedThread end([&] {
                consumer->stop();
                // The settings posted at the start carry a callback that refers to
                // cancel_requested, a local of this pass. These, with no callback and the button
                // off, are posted to take their place.
                KV::Messaging::KvMessageHandler::postMessageAsync(
                    KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage({}, false));
            });
        }
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.getAlertWindow() == nullptr; }, 30s));
        ASSERT_TRUE(m_results.back().waitForResult());
        EXPECT_EQ(m_results.back().result(), cancel ? cancelled_result : 0);
        // Status messages come through the loop separately from the window, so they may still be
        // on their way after it has closed.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.count == reported; }, 30s))
            << "the status line gets every report";
        threads.clear();
    }
}
} // namespace
