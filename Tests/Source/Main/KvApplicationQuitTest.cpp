#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Source/Main/KvLongLaidOutProject.h"
#include "Source/Main/KvRunningKelvane.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvXServer.h"

// Quitting the program with unsaved changes and Don't Save, again and again:
// it ends by itself every time, without any further input.
namespace
{
using namespace std::chrono_literals;
using namespace KV::Test::Application;

// Each run quits this often, in one home on a bare X server of its own.
constexpr int quits_per_run = 5;
constexpr int runs = 10;

class KvApplicationQuitTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(juce::File(KV_APPLICATION_PATH).existsAsFile()) << "the Kelvane program of this build tree";
    }
};

// Presses the keys, again while the log does not show the text, as a user
// would whose first press came before the window took the keys.
bool pressUntilLogged(RunningKelvane& kelvane, int run, std::vector<const char*> keys, const std::string& text)
{
    return KV::Test::waitUntil(
        [&]
        {
            if (kelvane.log(run).find(text) != std::string::npos || kelvane.hasEnded())
                return true;
            EXPECT_TRUE(KV::Test::XServer::fakeKeys(keys));
            return KV::Test::waitUntil([&] { return kelvane.log(run).find(text) != std::string::npos; }, 3s);
        },
        start_limit);
}

// The middle of the first button the row `y` of the box crosses, 0 when the
// row shows none: its pixels differ from the box's ground at its edge.
int firstButtonCentre(const juce::Image& screen, const KV::Test::XServer::WindowArea& box, int y)
{
    if (!screen.isValid() || box.width < 40)
        return 0;
    const juce::Colour ground = screen.getPixelAt(box.x + 4, y);
    int start = -1;
    int gap = 0;
    for (int x = box.x + 4; x < box.x + box.width - 4; ++x)
    {
        const bool differs = !KV::Test::isNearColour(screen.getPixelAt(x, y), ground, 12);
        if (differs && start < 0)
            start = x;
        gap = differs ? 0 : gap + 1;
        // A button ends where the ground shows for a while.
        if (start >= 0 && gap > 8)
        {
            const int end = x - gap;
            if (end - start > 30)
                return (start + end) / 2;
            start = -1;
        }
    }
    return 0;
}

// The project's one track is removed (an unsaved change), Ctrl+Q asks
// whether to save it, and Don't Save is clicked. From the click on nothing
// more reaches the program: it must end by itself.
::testing::AssertionResult quitsWithoutSaving(RunningKelvane& kelvane, int run)
{
    if (!kelvane.waitForLog("Current startup state : UpAndRunning", run) || !windowShown())
        return ::testing::AssertionFailure() << "no window\n" << kelvane.console();
    closeLimitedDiskSpaceBoxIfShown(kelvane, run);
    if (!kelvane.waitForLog("State changed: [GrooveProcessing] --> [DiscLayout]", run))
        return ::testing::AssertionFailure() << "the project's groove run never ended\n" << kelvane.hangReport(run);
    // Without a window manager the keys go to the window under the pointer.
    if (!KV::Test::XServer::fakeMotion(window_x + 600, window_y + 400) ||
        !KV::Test::waitUntil([] { return KV::Test::XServer::keyboardGoesToTopLevelWindow(1000); }, start_limit))
        return ::testing::AssertionFailure() << "the main window never had the keyboard";
    const std::string removed = "State changed: [TracksProcessing] --> [DiscLayout]";
    if (!pressUntilLogged(kelvane, run, {"Control_L", "a"}, "Executing command TracklistSelectAllTracks") ||
        !pressUntilLogged(kelvane, run, {"Control_L", "BackSpace"}, removed))
        return ::testing::AssertionFailure() << "the track was not removed\n" << kelvane.hangReport(run);
    // The groove laid out for the track is cleared after it; a quit asked
    // meanwhile would be refused.
    const std::string groove_done = "State changed: [GrooveProcessing] --> [DiscLayout]";
    if (!KV::Test::waitUntil(
            [&]
            {
                const auto log = kelvane.log(run);
                const auto at = log.find(removed);
                return at != std::string::npos && log.find(groove_done, at) != std::string::npos;
            },
            start_limit))
        return ::testing::AssertionFailure() << "the groove was not cleared\n" << kelvane.hangReport(run);
    if (!pressUntilLogged(kelvane, run, {"Control_L", "q"}, "Application shut down initiated."))
        return ::testing::AssertionFailure() << "Ctrl+Q did not begin the quit\n" << kelvane.hangReport(run);
    const char* const title = "Save Project?";
    if (!KV::Test::waitUntil([&] { return KV::Test::XServer::hasViewableWindowNamed(title); }, start_limit))
        return ::testing::AssertionFailure() << "no \"Save Project?\" box\n" << kelvane.hangReport(run);
    // Don't Save is the first of the three buttons along the box's foot:
    // the first run of pixels there that differ from the box's ground.
    const auto box = KV::Test::XServer::viewableWindowArea(title);
    const int y = box.y + box.height - 24;
    juce::Image screen;
    const bool painted = KV::Test::waitUntil(
        [&]
        {
            screen = KV::Test::captureRootWindow();
            return firstButtonCentre(screen, box, y) > 0;
        },
        start_limit);
    if (run == 1)
        KV::Test::writeArtefact(screen, "save_project_box.png");
    if (!painted)
        return ::testing::AssertionFailure() << "no buttons along the box's foot";
    const int x = firstButtonCentre(screen, box, y);
    // A click while the box is still being set up can go unheard: clicked
    // again until the answer is in the log.
    const std::string answered = "User responds whether current project should be saved : No";
    if (!KV::Test::waitUntil(
            [&]
            {
                if (kelvane.log(run).find(answered) != std::string::npos || kelvane.hasEnded())
                    return true;
                EXPECT_TRUE(KV::Test::XServer::fakeClick(x, y));
                return KV::Test::waitUntil([&] { return kelvane.log(run).find(answered) != std::string::npos; }, 3s);
            },
            start_limit))
        return ::testing::AssertionFailure() << "Don't Save was not taken\n" << kelvane.hangReport(run);
    if (!kelvane.waitForEnd())
        return ::testing::AssertionFailure() << "still running after Don't Save\n" << kelvane.hangReport(run);
    if (kelvane.exitCode() != 0)
        return ::testing::AssertionFailure() << "exit code " << kelvane.exitCode() << "\n" << kelvane.console();
    const auto log = kelvane.log(run);
    if (lastLine(log).find(normal_end) == std::string::npos)
        return ::testing::AssertionFailure() << "last log line: " << lastLine(log);
    return ::testing::AssertionSuccess();
}

TEST_P(KvApplicationQuitTest, DontSaveEndsTheProgramEveryTime)
{
    KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(std::chrono::seconds(280));
    const KV::Test::KvTemporaryHome home;
    const juce::File bundle = home.home().getChildFile("short/Short Side.groove");
    ASSERT_TRUE(bundle.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(KV::Test::writeLongLaidOutProject(bundle, 2));
    {
        // Past the first start and its boxes.
        RunningKelvane priming(home.home(), {}, "console_priming.txt");
        ASSERT_TRUE(priming.waitForLog("Current startup state : UpAndRunning")) << priming.console();
        ASSERT_EQ(::kill(priming.pid(), SIGTERM), 0);
        ASSERT_TRUE(priming.waitForEnd());
    }
    for (int run = 1; run <= quits_per_run; ++run)
    {
        // Log files are named by the second the run started in.
        std::this_thread::sleep_for(1100ms);
        RunningKelvane kelvane(home.home(), {bundle.getFullPathName().toStdString()},
                               juce::String("console_") + juce::String(run) + ".txt");
        ASSERT_TRUE(kelvane.started());
        ASSERT_TRUE(quitsWithoutSaving(kelvane, run)) << "quit " << run << " of run " << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, KvApplicationQuitTest, ::testing::Range(1, runs + 1));
} // namespace
