#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Source/Main/KvLongLaidOutProject.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvXServer.h"
#include "Source/Main/KvRunningKelvane.h"

namespace
{
using namespace std::chrono_literals;
using namespace KV::Test::Application;

class KvApplicationStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(juce::File(KV_APPLICATION_PATH).existsAsFile()) << "the Kelvane program of this build tree";
    }
};

// Failed checks (with the text "Assertion occurred in") are logged to the
// log file and, before logging is set up, to the console.
void expectNoFailedCheck(const RunningKelvane& kelvane, const std::string& name)
{
    EXPECT_EQ(kelvane.log().find("Assertion occurred"), std::string::npos) << name << "\n" << kelvane.log();
    EXPECT_EQ(kelvane.console().find("Assertion occurred"), std::string::npos) << name << "\n" << kelvane.console();
}

// The test modes make failed checks throw; start-up announces presets and the
// play position before any window receives them. The program stays up (as
// "Kelvane" for pgrep), without a failed check in a fresh home, until SIGTERM
// ends it normally.
TEST_F(KvApplicationStartTest, StartsInEveryModeAndEndsNormallyOnSigterm)
{
    const std::vector<std::vector<std::string>> cases{{}, {"-t", "start"}, {"-a", "throw_ex"}, {"--test=start", "-l"}};
    for (const auto& arguments : cases)
    {
        std::string name = "Kelvane";
        for (const auto& argument : arguments)
            name += " " + argument;
        const KV::Test::KvTemporaryHome home;
        RunningKelvane kelvane(home.home(), arguments);
        ASSERT_TRUE(kelvane.started()) << name;
        ASSERT_TRUE(kelvane.waitForLog("Current startup state : UpAndRunning")) << name << "\n" << kelvane.console();
        EXPECT_EQ(kelvane.processName(), "Kelvane") << name;
        // What's New opens at the first start of a plain run: the signal
        // comes while its page loads, whose web process's events waited for
        // the message thread after its loop had ended (the quit never ended).
        if (arguments.empty())
        {
            ASSERT_TRUE(KV::Test::waitUntil([&] { return kelvane.runsAWebProcess(); }, start_limit))
                << "What's New started no web process\n" << kelvane.console();
        }
        // The messages posted during start-up are delivered before the
        // signal is polled: they are first in the message loop's queue.
        ASSERT_EQ(::kill(kelvane.pid(), SIGTERM), 0) << name;
        ASSERT_TRUE(kelvane.waitForEnd()) << name;
        EXPECT_EQ(kelvane.exitCode(), 0) << name << "\n" << kelvane.console();
        EXPECT_NE(kelvane.log().find("Termination requested by signal."), std::string::npos) << name;
        EXPECT_NE(kelvane.log().find("Kelvane is shutting down. Exit code : 0 (Success)"), std::string::npos) << name;
        expectNoFailedCheck(kelvane, name);
    }
}

// A self-test whose test-data folder does not exist, in a fresh home: the
// unattended run asks nobody for the folder, shows no what's-new page and
// ends at once with the error's exit code, naming the folder.
TEST_F(KvApplicationStartTest, RequestedSelfTestWithoutTestDataEndsWithTheErrorsExitCode)
{
    for (const std::string mode : {"full", "functionality"})
    {
        const KV::Test::KvTemporaryHome home;
        const auto missing = home.home().getChildFile("no test data");
        const auto config = home.home().getChildFile("selftest.cfg");
        ASSERT_TRUE(config.replaceWithText("KV_Cloud = \"" + missing.getFullPathName() + "\"\n"));
        RunningKelvane kelvane(home.home(), {"--set-config", config.getFullPathName().toStdString(), "-t", mode});
        ASSERT_TRUE(kelvane.started()) << mode;
        ASSERT_TRUE(kelvane.waitForEnd()) << mode << ": still running";
        EXPECT_EQ(kelvane.exitCode(), 35) << mode << "\n" << kelvane.console();
        const std::string log = kelvane.log();
        EXPECT_NE(log.find("Test data folder not found: \"" + missing.getFullPathName().toStdString() + "\""),
                  std::string::npos)
            << mode << "\n" << log;
        EXPECT_NE(log.find("ExitCode: KvError, Reason: FunctionalityTestCommandLine"), std::string::npos) << mode;
        EXPECT_NE(log.find("Kelvane is shutting down. Exit code : 35 (KvError)"), std::string::npos) << mode;
        EXPECT_EQ(log.find("Executing command HelpWhatsNew"), std::string::npos) << mode;
        expectNoFailedCheck(kelvane, mode);
    }
}

// Started where no X server answers (a display number nobody serves, or a
// server that refuses this user's cookie), the program says which display it
// could not open and ends with an error's exit code instead of crashing in
// its first window.
TEST_F(KvApplicationStartTest, WithoutItsDisplayItSaysSoAndEnds)
{
    const KV::Test::KvTemporaryHome home;
    const KV::Test::KvEnvironmentOverride display("DISPLAY", ":4093");
    RunningKelvane kelvane(home.home(), {});
    ASSERT_TRUE(kelvane.started());
    ASSERT_TRUE(kelvane.waitForEnd()) << "still running";
    EXPECT_EQ(kelvane.exitCode(), 35) << kelvane.console();
    EXPECT_NE(kelvane.console().find("Kelvane cannot open the X display \":4093\""), std::string::npos)
        << kelvane.console();
}

// The end-to-end cases take several program starts each.
#define KV_END_TO_END_ON_PRIVATE_DISPLAY()                                                                           \
    if (!KV::Test::isOnPrivateDisplay())                                                                              \
    {                                                                                                                 \
        ASSERT_EQ(KV::Test::rerunOnPrivateDisplay(std::chrono::seconds(900)), 0);                                     \
        return;                                                                                                       \
    }

// Whether most pixels of the area differ between the two screens: a window
// painted over it.
bool mostlyDiffers(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += KV::Test::isNearColour(a.getPixelAt(x, y), b.getPixelAt(x, y)) ? 0 : 1;
    return differing * 2 > area.getWidth() * area.getHeight();
}

// The application ends the same way whichever way it is asked: Ctrl+Q (the
// menu's quit), the window's close request and the two signals. Each run
// logs its start-up states in order, ends with exit code 0 and the normal
// last log line, removes its start cookie and stores the window geometry.
TEST_F(KvApplicationStartTest, EndsEveryWayWithTheNormalEnd)
{
    KV_END_TO_END_ON_PRIVATE_DISPLAY();
    enum class Way
    {
        CtrlQ,
        CloseWindow,
        Sigterm,
        Sigint
    };
    struct Row
    {
        const char* name;
        Way way;
        const char* reason;
    };
    // The first start (its first-start boxes up) ends by SIGTERM; the later
    // ones start in the same home without them.
    const Row rows[] = {{"SIGTERM", Way::Sigterm, "Reason: QuitViaFramework"},
                        {"Ctrl+Q", Way::CtrlQ, "Reason: UserQuitViaMenu"},
                        {"window close", Way::CloseWindow, "Reason: QuitViaFramework"},
                        {"SIGINT", Way::Sigint, "Reason: QuitViaFramework"}};
    const char* const states[] = {"LoggedConfigured",   "CommandLineFirstPhase", "ExceptionHandlerRegistered",
                                  "InterfacesCreated",  "MainWindowCreated",     "RunLevel_Running",
                                  "CommandLineSecondPhase", "PostInitDone",      "UpAndRunning"};
    const KV::Test::KvTemporaryHome home;
    int run = 0;
    for (const auto& row : rows)
    {
        // Log files are named by the second the run started in.
        std::this_thread::sleep_for(1100ms);
        RunningKelvane kelvane(home.home(), {}, juce::String("console_") + row.name + ".txt");
        ASSERT_TRUE(kelvane.started()) << row.name;
        ASSERT_TRUE(kelvane.waitForLog("Current startup state : UpAndRunning", run)) << row.name << "\n"
                                                                                     << kelvane.console();
        ASSERT_TRUE(windowShown()) << row.name;
        EXPECT_TRUE(startCookie(home.home()).existsAsFile()) << row.name;
        // The first start's own boxes stay up over it; a signal ends that run.
        const bool box_closed = run > 0 && closeLimitedDiskSpaceBoxIfShown(kelvane, run);
        if (row.way == Way::CtrlQ)
        {
            // The window with its sections, then its File menu open.
            const auto window = shootWhen("main_window.png", [](const juce::Image& screen) {
                return KV::Test::isNearColour(screen.getPixelAt(window_x + 10, window_y + 860), background);
            });
            EXPECT_TRUE(KV::Test::isNearColour(window.getPixelAt(window_x + 10, window_y + 860), background));
            EXPECT_FALSE(KV::Test::isNearColour(window.getPixelAt(window_x + 10, window_y + 10), background))
                << "the menu bar";
            const auto menu_open = [&](const juce::Image& screen)
            {
                return !KV::Test::isNearColour(screen.getPixelAt(window_x + 60, window_y + 60),
                                               window.getPixelAt(window_x + 60, window_y + 60));
            };
            // A click can go unheard (seen on a crowded machine: the window
            // painted, the menu never opened); a user clicks again.
            int clicks = 0;
            EXPECT_TRUE(KV::Test::waitUntil(
                [&]
                {
                    ++clicks;
                    EXPECT_TRUE(KV::Test::XServer::fakeClick(window_x + 20, window_y + 12));
                    return KV::Test::waitUntil([&] { return menu_open(KV::Test::captureRootWindow()); }, 5s);
                },
                start_limit))
                << "clicking File did not open the menu";
            std::cout << "File clicked " << clicks << " time(s)" << std::endl;
            const auto menu = shootWhen("file_menu.png", menu_open);
            EXPECT_FALSE(KV::Test::isNearColour(menu.getPixelAt(window_x + 60, window_y + 60),
                                                window.getPixelAt(window_x + 60, window_y + 60)))
                << "the File menu did not open";
            if (box_closed)
            {
                // Without a window manager the keyboard focus left with the
                // box and does not come back for certain: the menu's own
                // "Quit Kelvane" item (the same command) ends the run.
                ASSERT_TRUE(KV::Test::XServer::fakeClick(window_x + 60, window_y + 298));
            }
            else
            {
                // Escape closes the menu. A key that comes as the menu opens
                // can go unheard; a user presses it again.
                const auto menu_closed = [&](const juce::Image& screen)
                {
                    return KV::Test::isNearColour(screen.getPixelAt(window_x + 60, window_y + 60),
                                                  window.getPixelAt(window_x + 60, window_y + 60));
                };
                int escapes = 0;
                EXPECT_TRUE(KV::Test::waitUntil(
                    [&]
                    {
                        ++escapes;
                        EXPECT_TRUE(KV::Test::XServer::fakeKeys({"Escape"}));
                        return KV::Test::waitUntil([&] { return menu_closed(KV::Test::captureRootWindow()); }, 2s);
                    },
                    start_limit))
                    << "Escape did not close the File menu";
                std::cout << "Escape pressed " << escapes << " time(s)" << std::endl;
                ASSERT_TRUE(KV::Test::XServer::fakeMotion(window_x + 600, window_y + 400));
                // The menu closed and the window takes the keys again.
                shootWhen("file_menu_closed.png", menu_closed);
                ASSERT_TRUE(KV::Test::waitUntil(
                    [] { return KV::Test::XServer::keyboardGoesToTopLevelWindow(1000); },
                    start_limit))
                    << "the main window does not have the keyboard";
                // The framework lets the closed menu go a moment after it
                // vanished, and a key meanwhile is the menu's: pressed again
                // until the quit has begun, as a user would.
                const std::string initiated = "Application shut down initiated.";
                int quits = 0;
                EXPECT_TRUE(KV::Test::waitUntil(
                    [&]
                    {
                        if (kelvane.log(run).find(initiated) != std::string::npos || kelvane.hasEnded())
                            return true;
                        ++quits;
                        EXPECT_TRUE(KV::Test::XServer::fakeKeys({"Control_L", "q"}));
                        return KV::Test::waitUntil(
                            [&] { return kelvane.log(run).find(initiated) != std::string::npos; }, 2s);
                    },
                    start_limit))
                    << "Ctrl+Q did not begin the quit";
                std::cout << "Ctrl+Q pressed " << quits << " time(s)" << std::endl;
            }
        }
        else if (row.way == Way::CloseWindow)
        {
            // As a user would: once the window shows.
            shootWhen("before_close.png", [](const juce::Image& screen) {
                return KV::Test::isNearColour(screen.getPixelAt(window_x + 10, window_y + 860), background);
            });
            // A request that comes while the window is still being set up
            // goes unheard (seen once on eight busy cores): asked again,
            // bounded, until the quit has begun.
            const std::string initiated = "Application shut down initiated.";
            int requests = 0;
            EXPECT_TRUE(KV::Test::waitUntil(
                [&]
                {
                    if (kelvane.log(run).find(initiated) != std::string::npos || kelvane.hasEnded())
                        return true;
                    ++requests;
                    EXPECT_TRUE(KV::Test::XServer::requestCloseOfTopLevelWindows(1000));
                    return KV::Test::waitUntil(
                        [&] { return kelvane.log(run).find(initiated) != std::string::npos; }, 2s);
                },
                start_limit))
                << "the close request did not begin the quit";
            std::cout << "Close requested " << requests << " time(s)" << std::endl;
        }
        else
            ASSERT_EQ(::kill(kelvane.pid(), row.way == Way::Sigterm ? SIGTERM : SIGINT), 0);
        ASSERT_TRUE(kelvane.waitForEnd()) << row.name << ": still running\n" << kelvane.hangReport(run);
        EXPECT_EQ(kelvane.exitCode(), 0) << row.name << "\n" << kelvane.console();
        const auto log = kelvane.log(run++);
        EXPECT_NE(lastLine(log).find(normal_end), std::string::npos) << row.name << ": " << lastLine(log);
        EXPECT_NE(log.find(row.reason), std::string::npos) << row.name;
        EXPECT_FALSE(startCookie(home.home()).existsAsFile()) << row.name;
        const auto settings = settingsFile(home.home()).loadFileAsString();
        EXPECT_TRUE(settings.contains("WindowSizeWidth") && settings.contains("1280")) << row.name << "\n" << settings;
        // The what's-new page is offered at the very first start only.
        EXPECT_EQ(log.find("Executing command HelpWhatsNew") != std::string::npos, run == 1) << row.name;
        EXPECT_EQ(log.find("What's New file not found"), std::string::npos)
            << row.name << ": the page is installed beside the program";
        std::size_t position = 0;
        for (const char* state : states)
        {
            const auto found = log.find(std::string("Current startup state : ") + state, position);
            EXPECT_NE(found, std::string::npos) << row.name << ": state " << state << " missing or out of order";
            if (found != std::string::npos)
                position = found;
        }
        expectNoFailedCheck(kelvane, row.name);
    }
}

// While a groove run keeps the program busy, the window's close request
// (over the run's modal progress window) is refused, and the user is told why
// and what to do in the program's own box; the program goes on. A SIGTERM
// still ends it normally.
TEST_F(KvApplicationStartTest, AWindowClosedWhileTheGrooveRunsIsAnsweredAndTheProgramGoesOn)
{
    KV_END_TO_END_ON_PRIVATE_DISPLAY();
    const KV::Test::KvTemporaryHome home;
    const juce::File bundle = home.home().getChildFile("long/Long Side.groove");
    ASSERT_TRUE(bundle.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(KV::Test::writeLongLaidOutProject(bundle, 480));
    RunningKelvane kelvane(home.home(), {bundle.getFullPathName().toStdString()});
    ASSERT_TRUE(kelvane.started());
    ASSERT_TRUE(kelvane.waitForLog("State changed: [DiscLayout] --> [GrooveProcessing]")) << kelvane.console();
    const std::string refused =
        "Refused while processing runs: ApplicationQuit. Kelvane cannot quit while it is generating the groove. "
        "Wait until it has ended, or cancel it with the cancel button of its progress window (or Escape), then try "
        "again.";
    // A request that comes while the window is being set up goes unheard:
    // asked again, bounded, until it is answered.
    int requests = 0;
    EXPECT_TRUE(KV::Test::waitUntil(
        [&]
        {
            if (kelvane.log().find(refused) != std::string::npos || kelvane.hasEnded())
                return true;
            ++requests;
            EXPECT_TRUE(KV::Test::XServer::requestCloseOfTopLevelWindows(1000));
            return KV::Test::waitUntil([&] { return kelvane.log().find(refused) != std::string::npos; }, 2s);
        },
        start_limit))
        << "the close request was not answered\n" << kelvane.hangReport(0);
    std::cout << "Close requested " << requests << " time(s)" << std::endl;
    const char* const title = "Kelvane Is Busy";
    EXPECT_TRUE(KV::Test::waitUntil([&] { return KV::Test::XServer::hasViewableWindowNamed(title); }, start_limit));
    shootWhen("busy_answer_program.png", [&](const juce::Image&) { return KV::Test::XServer::hasViewableWindowNamed(title); });
    EXPECT_FALSE(kelvane.hasEnded());
    EXPECT_EQ(kelvane.log().find("Application shut down initiated."), std::string::npos);
    ASSERT_EQ(::kill(kelvane.pid(), SIGTERM), 0);
    ASSERT_TRUE(kelvane.waitForEnd()) << "still running\n" << kelvane.hangReport(0);
    EXPECT_EQ(kelvane.exitCode(), 0) << kelvane.console();
    expectNoFailedCheck(kelvane, "busy");
}

// A second start hands its project file to the running instance, says so
// (unless unattended), ends with 17 and leaves the first run's cookie; the
// first run opens the file.
TEST_F(KvApplicationStartTest, ASecondStartHandsItsFileOverAndEnds)
{
    KV_END_TO_END_ON_PRIVATE_DISPLAY();
    const KV::Test::KvTemporaryHome home;
    {
        // Past the first start and its boxes.
        RunningKelvane priming(home.home(), {}, "console_priming.txt");
        ASSERT_TRUE(priming.waitForLog("Current startup state : UpAndRunning")) << priming.console();
        ASSERT_EQ(::kill(priming.pid(), SIGTERM), 0);
        ASSERT_TRUE(priming.waitForEnd());
    }
    std::this_thread::sleep_for(1100ms);
    RunningKelvane first(home.home(), {});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForLog("Current startup state : UpAndRunning", 1)) << first.console();
    ASSERT_TRUE(windowShown());
    const auto before = shootWhen("before_second_start.png", [](const juce::Image& screen) {
        return KV::Test::isNearColour(screen.getPixelAt(window_x + 10, window_y + 860), background);
    });
    // The attended start names a file that does not exist (the first run
    // refuses it, and no load error covers the box); the unattended one a
    // project file with a blank in its name, which the first run opens.
    struct Row
    {
        const char* name;
        std::vector<std::string> extra;
        bool box;
        bool exists;
    };
    const Row rows[] = {{"attended", {}, true, false}, {"unattended", {"-t", "start"}, false, true}};
    int run = 1;
    for (const auto& row : rows)
    {
        const auto project = home.home().getChildFile(juce::String("My Disc ") + row.name + ".groove");
        if (row.exists)
        {
            ASSERT_TRUE(project.replaceWithText("not a real project"));
        }
        auto arguments = row.extra;
        arguments.push_back(project.getFullPathName().toStdString());
        // Log files are named by the second the run started in.
        std::this_thread::sleep_for(1100ms);
        RunningKelvane second(home.home(), arguments, juce::String("console_") + row.name + ".txt");
        ASSERT_TRUE(second.started()) << row.name;
        ++run;
        if (row.box)
        {
            // The box is a window of its own, titled with the program's
            // name. It takes the keyboard itself, wherever the pointer is
            // (there is no window manager to give it), and Return answers it.
            const char* const box_title = "Kelvane";
            ASSERT_TRUE(KV::Test::XServer::fakeMotion(20, 20));
            ASSERT_TRUE(KV::Test::waitUntil([&] { return KV::Test::XServer::hasViewableWindowNamed(box_title); },
                                            start_limit))
                << "no box\n" << second.console();
            const bool holds_keyboard = KV::Test::waitUntil(
                [&] { return KV::Test::XServer::keyboardGoesToWindowNamed(box_title); }, start_limit);
            ASSERT_TRUE(holds_keyboard) << "the box does not have the keyboard";
            // A user sees it before answering: painted in the middle of the screen.
            const auto box = shootWhen("second_instance_box.png", [&](const juce::Image& screen) {
                return mostlyDiffers(screen, before, {860, 510, 200, 60});
            });
            EXPECT_TRUE(mostlyDiffers(box, before, {860, 510, 200, 60})) << "no box in the middle of the screen";
            EXPECT_FALSE(second.hasEnded()) << "it must wait for the box";
            ASSERT_TRUE(KV::Test::XServer::fakeKeys({"Return"}));
        }
        ASSERT_TRUE(second.waitForEnd()) << row.name << ": still running";
        EXPECT_EQ(second.exitCode(), 17) << row.name << "\n" << second.console();
        const auto second_log = first.log(run);
        EXPECT_NE(lastLine(second_log).find("Kelvane is shutting down. Exit code : 17 "
                                            "(SingleInstance_ApplicationAlreadyRunning)"),
                  std::string::npos)
            << row.name << ": " << lastLine(second_log);
        EXPECT_NE(second_log.find("The command line was handed over."), std::string::npos) << row.name;
        EXPECT_TRUE(startCookie(home.home()).existsAsFile()) << row.name << ": the first run's cookie was removed";
        if (row.exists)
            EXPECT_TRUE(first.waitForLog("File:" + project.getFullPathName().toStdString(), 1))
                << row.name << ": the first run did not open the file";
        else
            EXPECT_TRUE(first.waitForLog("Handed-over argument not opened (no project file, or opening is not "
                                         "possible now): " + project.getFullPathName().toStdString(), 1))
                << row.name;
    }
    ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
    ASSERT_TRUE(first.waitForEnd());
    EXPECT_EQ(first.exitCode(), 0) << first.console();
}

// A crash leaves the start cookie; the next start reports it (unattended: in
// the log only, no box) and runs normally.
TEST_F(KvApplicationStartTest, ACrashIsReportedAtTheNextStart)
{
    KV_END_TO_END_ON_PRIVATE_DISPLAY();
    const KV::Test::KvTemporaryHome home;
    {
        RunningKelvane crashing(home.home(), {});
        ASSERT_TRUE(crashing.started());
        ASSERT_TRUE(crashing.waitForLog("Current startup state : UpAndRunning")) << crashing.console();
        ASSERT_EQ(::kill(crashing.pid(), SIGSEGV), 0);
        ASSERT_TRUE(crashing.waitForEnd());
        EXPECT_NE(crashing.exitCode(), 0);
    }
    ASSERT_TRUE(startCookie(home.home()).existsAsFile());
    std::this_thread::sleep_for(1100ms);
    RunningKelvane next(home.home(), {"-t", "start"}, "console_next.txt");
    ASSERT_TRUE(next.waitForLog("Current startup state : UpAndRunning", 1)) << next.console();
    const auto log = next.log(1);
    EXPECT_NE(log.find("Last session of Kelvane not ended in a normal way; indicating a crash."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Unattended run: the crash box is not shown."), std::string::npos);
    ASSERT_EQ(::kill(next.pid(), SIGTERM), 0);
    ASSERT_TRUE(next.waitForEnd());
    EXPECT_EQ(next.exitCode(), 0) << next.console();
    EXPECT_FALSE(startCookie(home.home()).existsAsFile());
}

// In an unattended run an error ends the program with the error's exit code
// instead of a box: a project file that cannot be read.
TEST_F(KvApplicationStartTest, AnUnattendedErrorEndsWithItsExitCode)
{
    KV_END_TO_END_ON_PRIVATE_DISPLAY();
    const KV::Test::KvTemporaryHome home;
    const auto project = home.home().getChildFile("broken.groove");
    ASSERT_TRUE(project.replaceWithText("not a real project"));
    RunningKelvane kelvane(home.home(), {"-t", "start", project.getFullPathName().toStdString()});
    ASSERT_TRUE(kelvane.started());
    ASSERT_TRUE(kelvane.waitForEnd()) << "still running";
    const auto log = kelvane.log();
    // The code the first error asked for is the one the program ends with.
    const std::string request = "Post async message <ShutDownApplication>";
    const auto asked = log.find(request);
    ASSERT_NE(asked, std::string::npos) << log;
    const auto payload = log.find("Payload: ", asked) + 9;
    const auto name = log.substr(payload, log.find(';', payload) - payload);
    EXPECT_NE(lastLine(log).find("(" + name + ")"), std::string::npos) << lastLine(log);
    EXPECT_NE(kelvane.exitCode(), 0);
    EXPECT_NE(kelvane.exitCode(), 17);
    EXPECT_NE(lastLine(log).find("Exit code : " + std::to_string(kelvane.exitCode()) + " "), std::string::npos)
        << lastLine(log);
}
} // namespace
