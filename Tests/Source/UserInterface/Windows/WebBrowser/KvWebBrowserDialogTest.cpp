#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvRunningComponents.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvDesktopOpener.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/WebBrowser/KvHelpNavigation.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserComponent.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"
#include "Utilities/KvFile.h"

namespace
{
using namespace std::chrono_literals;
using KV::UI::KvHelpNavigation;
using Decision = KvHelpNavigation::Decision;

class KvWebBrowserDialogTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_help = m_components.home().getChildFile(".local/share/Kelvane/Help");
        ASSERT_TRUE(m_help.createDirectory());
        for (const char* name : {"help@2x.html", "acknowledgements.html", "whatsnew@1x.html"})
            ASSERT_TRUE(m_help.getChildFile(name).replaceWithText(
                "<html><body style=\"margin:0;background:#d02020\"><h1>Help</h1>"
                "<a href=\"https://www.example.org/\">web</a></body></html>"));
        ASSERT_EQ(KV::Util::KvFile::getHelpDirectory(), m_help);
        KV::UI::KvDesktopOpener::setLauncher([this](const juce::StringArray& arguments) {
            m_opened.push_back(arguments);
            return true;
        });
    }
    void TearDown() override { KV::UI::KvDesktopOpener::setLauncher({}); }

    juce::File m_help;
    std::vector<juce::StringArray> m_opened;
};

// The processes the calling thread has started and not yet reaped.
std::set<pid_t> childrenOfThisThread()
{
    std::set<pid_t> children;
    std::ifstream file("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    for (pid_t pid = 0; file >> pid;)
        children.insert(pid);
    return children;
}

// A field of /proc/PID/status ("State", "ShdPnd"), empty once the process is reaped.
std::string statusField(pid_t pid, const std::string& name)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(name.size() + 1);
    return {};
}

bool holdsPendingSignal(pid_t pid, int signal_number)
{
    const std::string mask = statusField(pid, "ShdPnd");
    return !mask.empty() && (std::stoull(mask, nullptr, 16) & (1ULL << (signal_number - 1))) != 0;
}

// The web process a view started: the one child of this thread not in `before`.
pid_t startedWebProcess(const std::set<pid_t>& before)
{
    pid_t web = 0;
    for (const pid_t pid : childrenOfThisThread())
        if (before.count(pid) == 0)
            web = pid;
    return web;
}

// The framework's reader threads of web views' replies ("Webview").
std::set<pid_t> webViewReaders()
{
    std::set<pid_t> readers;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Webview")
            readers.insert(static_cast<pid_t>(std::stoi(task.path().filename().string())));
    }
    return readers;
}

// The read calls the web views' readers have made. Waiting on its poll for a
// quiet web process a reader makes none; it reads when the poll reports the pipe.
std::uint64_t readsOfWebViewReaders()
{
    std::uint64_t reads = 0;
    for (const pid_t thread : webViewReaders())
    {
        std::ifstream io("/proc/self/task/" + std::to_string(thread) + "/io");
        for (std::string line; std::getline(io, line);)
            if (line.rfind("syscr:", 0) == 0)
                reads += std::stoull(line.substr(6));
    }
    return reads;
}

// A reader waits for the message thread in a futex only: on its own it reads
// or waits in its poll.
bool waitsInAFutex(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return (file >> number) && number == SYS_futex;
}

// A real view and its web process. Signals go through a descriptor of the
// process: never to another one that gets its number once it is reaped.
struct ViewAndWebProcess
{
    explicit ViewAndWebProcess(const juce::File& help)
    {
        KV::Test::KvRunningComponents::useWebProcesses();
        const auto before = childrenOfThisThread();
        view = std::make_unique<KV::UI::KvWebBrowserComponent>(help);
        web = startedWebProcess(before);
        if (web > 0)
            process = static_cast<int>(::syscall(SYS_pidfd_open, web, 0));
    }
    ~ViewAndWebProcess()
    {
        if (process >= 0)
            ::close(process);
    }
    ViewAndWebProcess(const ViewAndWebProcess&) = delete;
    ViewAndWebProcess& operator=(const ViewAndWebProcess&) = delete;

    bool signal(int signal_number) const
    {
        return process >= 0 && ::syscall(SYS_pidfd_send_signal, process, signal_number, nullptr, 0) == 0;
    }

    std::unique_ptr<KV::UI::KvWebBrowserComponent> view;
    pid_t web = 0;
    int process = -1;
};

// Whether the framework's reader of a web view's replies ("Webview") sleeps
// in the kernel's poll, as it does waiting for a reply.
bool webViewReaderSleepsInPoll()
{
    const auto readers = webViewReaders();
    if (readers.size() != 1)
        return false;
    // The system call a blocked thread waits in, with its arguments (proc(5));
    // "running" while it runs. A poll that waits has a time-out other than 0.
    std::ifstream call("/proc/self/task/" + std::to_string(*readers.begin()) + "/syscall");
    long number = -1;
    std::string fds, count, timeout;
    if (!(call >> number >> fds >> count >> timeout))
        return false;
#ifdef SYS_poll
    if (number == SYS_poll)
        return std::stoul(timeout, nullptr, 16) != 0;
#endif
    return number == SYS_ppoll;
}

// The generated page's colour near the window's bottom right corner on screen.
bool showsTheGeneratedPage(const juce::Component& window)
{
    const auto area = window.getScreenBounds();
    const juce::Image screen = KV::Test::captureRootWindow();
    return KV::Test::isNearColour(screen.getPixelAt(area.getX() + area.getWidth() - 20, area.getBottom() - 20),
                                  juce::Colour(0xFFD02020), 8);
}

// Ended (a zombie) or already reaped.
bool hasEnded(pid_t pid)
{
    const std::string state = statusField(pid, "State");
    return state.empty() || state.find('Z') != std::string::npos;
}

// Only pages inside the help folder load; web links go outside; the rest is refused.
TEST_F(KvWebBrowserDialogTest, TheNavigationPolicyKeepsTheViewOnTheHelpPages)
{
    const juce::File outside = m_components.home().getChildFile("secret.html");
    ASSERT_TRUE(outside.replaceWithText("<html></html>"));
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(),
                        m_help.getChildFile("link.html").getFullPathName().toRawUTF8()),
              0);
    const juce::String page = KvHelpNavigation::pageAddress(m_help.getChildFile("help@2x.html"));
    const std::vector<std::pair<juce::String, Decision>> rows = {
        {page, Decision::Load},
        {page + "#project-settings", Decision::Load},
        {"about:blank", Decision::Load},
        {"file://" + m_help.getFullPathName() + "/acknowledgements.html", Decision::Load},
        {KvHelpNavigation::pageAddress(outside), Decision::Refuse},
        {"file://" + m_help.getFullPathName() + "/../../../../secret.html", Decision::Refuse},
        {"file://" + m_help.getFullPathName() + "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/secret.html", Decision::Refuse},
        {KvHelpNavigation::pageAddress(m_help.getChildFile("link.html")), Decision::Refuse},
        {KvHelpNavigation::pageAddress(m_help.getChildFile("missing.html")), Decision::Refuse},
        {"file://" + m_help.getFullPathName(), Decision::Refuse},
        {"file:///etc/passwd", Decision::Refuse},
        {"javascript:alert(1)", Decision::Refuse},
        {"ftp://example.org/x", Decision::Refuse},
        {"kelvane-custom:open", Decision::Refuse},
        {"data:text/html,<p>x</p>", Decision::Refuse},
        {"", Decision::Refuse},
        {"http://example.org/", Decision::OpenInDesktopBrowser},
        {"HTTPS://example.org/a#b", Decision::OpenInDesktopBrowser},
    };
    for (const auto& [url, expected] : rows)
        EXPECT_EQ(KvHelpNavigation::decide(url, m_help), expected) << url;
    EXPECT_EQ(KvHelpNavigation::decide(page, juce::File()), Decision::Refuse) << "no help folder, no page";
}

// The view's callbacks: web links and new windows go to the desktop opener,
// other addresses are refused, and a new load clears an earlier error.
TEST_F(KvWebBrowserDialogTest, CallbacksFollowThePolicyAndANewLoadClearsTheError)
{
    KV::UI::KvWebBrowserComponent browser(m_help);
    const juce::String page = KvHelpNavigation::pageAddress(m_help.getChildFile("help@2x.html"));
    EXPECT_TRUE(browser.isLoading());

    EXPECT_FALSE(browser.pageAboutToLoad("https://www.example.org/"));
    browser.newWindowAttemptingToLoad("http://www.example.org/new");
    EXPECT_FALSE(browser.pageAboutToLoad("javascript:alert(1)"));
    browser.newWindowAttemptingToLoad("file:///etc/passwd");
    browser.newWindowAttemptingToLoad("kelvane-custom:open");
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[0], juce::StringArray({"xdg-open", "https://www.example.org/"}));
    EXPECT_EQ(m_opened[1], juce::StringArray({"xdg-open", "http://www.example.org/new"}));

    EXPECT_FALSE(browser.pageLoadHadNetworkError("no network"));
    EXPECT_TRUE(browser.hasNetworkError());
    EXPECT_FALSE(browser.isLoading());
    EXPECT_TRUE(browser.pageAboutToLoad(page + "#x"));
    EXPECT_TRUE(browser.isLoading());
    EXPECT_FALSE(browser.hasNetworkError()) << "the next load starts without the old error";
    browser.pageFinishedLoading(page);
    EXPECT_FALSE(browser.isLoading());
    EXPECT_FALSE(browser.hasNetworkError());
}

// The view talks to its web process through pipes, so a broken pipe must
// fail the write, not end the program; programs started after the view
// opened (the desktop opener, the file choosers) still end on SIGPIPE.
TEST_F(KvWebBrowserDialogTest, AProgramStartedAfterTheViewOpenedStillEndsOnABrokenPipe)
{
    const KV::UI::KvWebBrowserComponent browser(m_help);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const char byte = 'x';
    EXPECT_EQ(::write(ends[1], &byte, 1), -1) << "the program lives on";
    ::close(ends[1]);
    KV::Test::KvChildProcess shell({"/bin/sh", "-c", "kill -PIPE $$"});
    ASSERT_TRUE(shell.started());
    const auto status = shell.waitForExit(30s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFSIGNALED(*status)) << "the shell ignored SIGPIPE: exit status " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), SIGPIPE);
}

// The waiting and error paintings as the user sees them.
TEST_F(KvWebBrowserDialogTest, WaitingAndErrorPaintings)
{
    KV::UI::KvWebBrowserComponent browser(m_help);
    browser.setSize(400, 300);
    const juce::String page = KvHelpNavigation::pageAddress(m_help.getChildFile("help@2x.html"));
    const juce::Colour text_colour(0xFFD8D852);
    const juce::Image waiting = browser.createComponentSnapshot(browser.getLocalBounds());
    EXPECT_TRUE(KV::Test::isNearColour(waiting.getPixelAt(5, 5), juce::Colour(0xFF1C1C1C)));
    EXPECT_TRUE(KV::Test::areaHoldsColour(waiting, {0, 140, 400, 20}, text_colour));
    EXPECT_FALSE(KV::Test::areaHoldsColour(waiting, {0, 160, 400, 30}, text_colour)) << "no second line yet";
    EXPECT_TRUE(KV::Test::writeArtefact(waiting, "web_waiting.png").existsAsFile());

    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return browser.isHoldingTheLine(); }, std::chrono::seconds(10)));
    // Off screen the view has unloaded itself meanwhile; a new load waits again.
    ASSERT_TRUE(browser.pageAboutToLoad(page));
    const juce::Image holding = browser.createComponentSnapshot(browser.getLocalBounds());
    EXPECT_TRUE(KV::Test::areaHoldsColour(holding, {0, 160, 400, 30}, text_colour)) << "the second line";
    EXPECT_TRUE(KV::Test::writeArtefact(holding, "web_waiting_long.png").existsAsFile());

    browser.pageLoadHadNetworkError("no network");
    const juce::Image error = browser.createComponentSnapshot(browser.getLocalBounds());
    EXPECT_TRUE(KV::Test::areaHoldsColour(error, {0, 120, 400, 60}, text_colour));
    EXPECT_TRUE(KV::Test::writeArtefact(error, "web_error.png").existsAsFile());
}

// The real web view loads a generated help page under the X server; an error
// followed by a good load shows the page; CloseDialog 7 hides every web window.
TEST_F(KvWebBrowserDialogTest, TheRealViewLoadsAHelpPageAndCloseDialogHidesTheWindows)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* help = KV::Test::showHelpInRealView();
    ASSERT_NE(help, nullptr);
    auto& dialogs = *InterfaceManager().getInterface<KV::UI::KvIDialogs>();
    auto& browser = help->getBrowser();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !browser.isLoading(); }, std::chrono::seconds(90)))
        << "the web view never finished the page";
    ASSERT_FALSE(browser.hasNetworkError());
    const auto area = help->getScreenBounds();
    auto shows_page = [&] { return showsTheGeneratedPage(*help); };
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(shows_page, std::chrono::seconds(10))) << "the page is painted";
    KV::Test::writeArtefact(KV::Test::captureRootWindow().getClippedImage(area), "web_help_page.png");

    browser.pageLoadHadNetworkError("simulated");
    ASSERT_TRUE(browser.hasNetworkError());
    browser.goToURL(help->getUrl());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !browser.isLoading() && !browser.hasNetworkError(); },
                                               std::chrono::seconds(30)));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(shows_page, std::chrono::seconds(10))) << "the page after the error";

    dialogs.showAcknowledgements(nullptr);
    auto* acknowledgements = KV::Test::findDialogWindow("Acknowledgements");
    ASSERT_NE(acknowledgements, nullptr);
    using CloseDialog = KV::UI::KvWebBrowserDialog::MessageCloseDialog;
    KV::Messaging::KvMessageHandler::postMessageAsync(new CloseDialog(KV::UI::KvDialogId::ProjectInfo));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(acknowledgements->isVisible());
    KV::Messaging::KvMessageHandler::postMessageAsync(new CloseDialog(KV::UI::KvDialogId::WebBrowser));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !help->isVisible() && !acknowledgements->isVisible(); }));
    dialogs.showHelp(nullptr, {});
    EXPECT_EQ(KV::Test::findDialogWindow("Kelvane Help"), help) << "hidden, not deleted: the same window again";
    EXPECT_TRUE(help->isVisible());
}

// The view's web process is this program run anew with the web process's
// arguments, never a forked copy of it: a copy starts the web engine in a
// process where a lock another thread held at the fork stays held for good,
// and the view waited for that process's window on the message thread for
// ever (a test program hung so under load). While that process is quiet the
// view's reader of its replies sleeps in its poll: it polled without waiting
// and kept a core busy for as long as a view was open.
TEST_F(KvWebBrowserDialogTest, TheWebProcessIsTheProgramRunAnewAndItsReaderSleepsWhileItIsQuiet)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ViewAndWebProcess browser(m_help);
    ASSERT_GT(browser.web, 0) << "the view started no web process";
    std::ifstream file("/proc/" + std::to_string(browser.web) + "/cmdline");
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');)
        arguments.push_back(argument);
    ASSERT_GE(arguments.size(), 4u);
    EXPECT_EQ(arguments[1], "--juce-gtkwebkitfork-child");
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(browser.web) + "/exe"),
              std::filesystem::read_symlink("/proc/self/exe"));

    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return webViewReaderSleepsInPoll(); }, 30s))
        << "the view's reader never slept while its web process was quiet";
}

// The view's web process is stopped, the view is taken down (the framework
// sends SIGTERM, which waits in the stopped process) and the process is
// killed meanwhile: the framework's wait took only a normal exit as the end
// and never ended. Taking the view down now ends.
TEST_F(KvWebBrowserDialogTest, TakingTheViewDownEndsWhenItsWebProcessDiesOfASignal)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ViewAndWebProcess browser(m_help);
    const pid_t web = browser.web;
    ASSERT_GT(web, 0) << "the view started no web process";
    ASSERT_TRUE(browser.signal(SIGSTOP));
    ASSERT_TRUE(KV::Test::waitUntil([&] { return statusField(web, "State").find('T') != std::string::npos; }, 30s));

    std::atomic<bool> taken_down{false};
    KV::Test::KvBoundedThread killer(
        [&]
        {
            if (KV::Test::waitUntil([&] { return taken_down || holdsPendingSignal(web, SIGTERM); }, 60s) &&
                !taken_down)
                browser.signal(SIGKILL);
            if (!KV::Test::waitUntil([&] { return taken_down.load(); }, 60s))
            {
                std::fputs("Taking the help view down never ended: its web process died of a signal.\n", stderr);
                std::abort();
            }
        });
    browser.view.reset();
    taken_down = true;
    EXPECT_TRUE(killer.waitFor(10s));
    // A crowded machine may take longer to end the killed process than the
    // view waits for it: it is reaped all the same, not left a zombie.
    EXPECT_TRUE(KV::Test::waitUntil([&] { return childrenOfThisThread().count(web) == 0; }, 60s))
        << "the web process is not reaped";
}

// The view's web process dies while the view lives (GDK's abort on an X
// error, a crash): the framework's reader of its replies then read the end of
// the pipe for ever, and taking the view down, which waits for that reader,
// never ended (the program hung at quit). It ends at once now, with the
// process reaped.
TEST_F(KvWebBrowserDialogTest, TakingTheViewDownEndsWhenItsWebProcessHasDied)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ViewAndWebProcess browser(m_help);
    const pid_t web = browser.web;
    ASSERT_GT(web, 0) << "the view started no web process";
    ASSERT_TRUE(browser.signal(SIGKILL));
    ASSERT_TRUE(KV::Test::waitUntil([&] { return hasEnded(web); }, 30s));
    // The reader has met the end of the pipe once it reads on and on (the
    // processes the web process started may hold the pipe a moment longer).
    const std::uint64_t reads = readsOfWebViewReaders();
    ASSERT_TRUE(KV::Test::waitUntil([&] { return readsOfWebViewReaders() > reads + 1000; }, 30s))
        << "the view's reader never met the end of its web process's pipe";

    std::atomic<bool> taken_down{false};
    KV::Test::KvBoundedThread watchdog(
        [&]
        {
            if (!KV::Test::waitUntil([&] { return taken_down.load(); }, 30s))
            {
                std::fputs("Taking the help view down never ended: its web process had died.\n", stderr);
                std::abort();
            }
        });
    const auto start = std::chrono::steady_clock::now();
    browser.view.reset();
    taken_down = true;
    EXPECT_TRUE(watchdog.waitFor(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "a dead process needs no waiting";
    EXPECT_EQ(childrenOfThisThread().count(web), 0u) << "the web process is reaped";
}

// The view's web process asks whether a page may load while the message
// thread is busy: the framework's reader of its replies waits, without
// limit, for the message thread to answer, and the framework's destructor
// waited, without limit, for that reader. Taking the view down then never
// ended. It ends at once now, and the web process is ended and reaped once
// the message loop has answered.
TEST_F(KvWebBrowserDialogTest, TakingTheViewDownEndsWhileItsWebProcessWaitsForAnAnswer)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const auto readers_before = webViewReaders();
    ViewAndWebProcess browser(m_help);
    const pid_t web = browser.web;
    ASSERT_GT(web, 0) << "the view started no web process";
    // The reader names itself once it runs.
    pid_t reader = 0;
    ASSERT_TRUE(KV::Test::waitUntil(
        [&]
        {
            for (const pid_t thread : webViewReaders())
                if (readers_before.count(thread) == 0)
                    reader = thread;
            return reader > 0;
        },
        30s))
        << "the view started no reader";
    // The message loop does not run: the load's question waits for it.
    browser.view->goToURL(KvHelpNavigation::pageAddress(m_help.getChildFile("help@2x.html")));
    ASSERT_TRUE(KV::Test::waitUntil([&] { return waitsInAFutex(reader); }, 60s))
        << "the web process never asked the message thread";

    std::atomic<bool> taken_down{false};
    KV::Test::KvBoundedThread watchdog(
        [&]
        {
            if (!KV::Test::waitUntil([&] { return taken_down.load(); }, 30s))
            {
                std::fputs("Taking the help view down never ended: its web process waited for an answer.\n", stderr);
                std::abort();
            }
        });
    browser.view.reset();
    taken_down = true;
    EXPECT_TRUE(watchdog.waitFor(10s));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return childrenOfThisThread().count(web) == 0 && webViewReaders().count(reader) == 0; }, 60s))
        << "the web process was never reaped, or the reader never ended";
}

// What's New stays on top. On X11 that rebuilds the native window, and set
// once the page view had joined the window it took the embedded view's
// window with it: the web process died of an X error at once and the page
// stayed blank (then the program hung at quit). The web process lives on
// and the page loads.
TEST_F(KvWebBrowserDialogTest, WhatsNewStaysOnTopWithItsWebProcessAlive)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvRunningComponents::useWebProcesses();
    const auto before = childrenOfThisThread();
    InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showWhatsNew(nullptr);
    auto* window = dynamic_cast<KV::UI::KvWebBrowserDialog*>(KV::Test::findDialogWindow("What's New"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isAlwaysOnTop());
    const pid_t web = startedWebProcess(before);
    ASSERT_GT(web, 0) << "the view started no web process";
    // Shown and reported finished: the process has no more to say.
    auto& browser = window->getBrowser();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return (showsTheGeneratedPage(*window) && !browser.isLoading()) || hasEnded(web); },
        std::chrono::seconds(90)))
        << "the web process neither showed the page nor ended";
    EXPECT_FALSE(hasEnded(web)) << "the web process died";
}
} // namespace
