#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Source/Main/KvLongLaidOutProject.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvXServer.h"

// How the built program meets signals and the processes it starts.
namespace
{
using namespace std::chrono_literals;

// A sanitizer build starts in a few seconds; these only bound a hang.
constexpr auto signal_start_limit = 120s;
constexpr auto signal_end_limit = 60s;

class KvApplicationSignalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(juce::File(KV_APPLICATION_PATH).existsAsFile()) << "the Kelvane program of this build tree";
    }
};

std::string firstLog(const juce::File& home)
{
    auto logs = home.getChildFile(".local/share/Kelvane/log")
                    .findChildFiles(juce::File::findFiles, false, "kelvane_*.log");
    logs.sort();
    return logs.isEmpty() ? std::string() : logs[0].loadFileAsString().toStdString();
}

// Ends the program with SIGTERM and waits for its normal end: exit code 0.
::testing::AssertionResult endsNormallyOnSigterm(KV::Test::KvChildProcess& kelvane, const juce::File& home,
                                                 const juce::File& console, const char* while_what)
{
    if (::kill(kelvane.pid(), SIGTERM) != 0)
        return ::testing::AssertionFailure() << "no SIGTERM sent";
    const auto status = kelvane.waitForExit(signal_end_limit);
    if (!status.has_value())
        return ::testing::AssertionFailure() << "still running " << while_what << "\n" << firstLog(home);
    if (!WIFEXITED(*status))
        return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    if (WEXITSTATUS(*status) != 0)
        return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(*status) << "\n" << console.loadFileAsString();
    return ::testing::AssertionSuccess();
}

// A start after a session that did not end asks in a box during start-up,
// before the message loop runs. A SIGTERM meanwhile ends that box's wait and
// the program, with the normal end, without anyone answering the box.
TEST_F(KvApplicationSignalTest, ASigtermEndsTheWaitOfAStartUpBox)
{
    const KV::Test::KvTemporaryHome home;
    // The program's own folders are private to the user.
    const auto cache = home.home().getChildFile(".cache");
    for (const auto& folder : {cache, cache.getChildFile("app.kelvane.Kelvane")})
        ASSERT_EQ(::mkdir(folder.getFullPathName().toRawUTF8(), 0700), 0);
    ASSERT_TRUE(cache.getChildFile("app.kelvane.Kelvane/start_cookie").create());
    const auto console = home.home().getChildFile("console.txt");
    KV::Test::KvChildProcess kelvane({KV_APPLICATION_PATH}, console.getFullPathName().toStdString());
    ASSERT_TRUE(kelvane.started());
    const char* const title = "Oh no! :(";
    ASSERT_TRUE(KV::Test::waitUntil(
        [&] { return KV::Test::XServer::hasViewableWindowNamed(title) || kelvane.status().has_value(); },
        signal_start_limit));
    ASSERT_FALSE(kelvane.status().has_value()) << console.loadFileAsString();
    ASSERT_TRUE(endsNormallyOnSigterm(kelvane, home.home(), console, "while the box is open"));
    const auto log = firstLog(home.home());
    EXPECT_NE(log.find("Termination requested by signal."), std::string::npos) << log;
    EXPECT_NE(log.find("Kelvane is shutting down. Exit code : 0 (Success)"), std::string::npos) << log;
}

// A signal at the earliest moment the program's own code can be seen (its
// first log line) finds the handler in place, and writes into a console pipe
// whose reader has gone (the framework's version line, the sanitizer's leak
// summary) fail instead of ending the program by SIGPIPE: the program ends
// normally, not with 143 or 141.
TEST_F(KvApplicationSignalTest, ASigtermAtStartUpWithTheConsoleReaderGoneEndsNormally)
{
    const KV::Test::KvTemporaryHome home;
    int console[2];
    ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
    // The program opens the pipe's writing end as its standard output and
    // error while this process still reads (the opening would wait for a
    // reader otherwise); the reader goes as soon as the program runs.
    const std::string writer = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(console[1]);
    KV::Test::KvChildProcess kelvane({KV_APPLICATION_PATH}, writer);
    ::close(console[0]);
    ::close(console[1]);
    ASSERT_TRUE(kelvane.started());
    ASSERT_TRUE(KV::Test::waitUntil([&] { return !firstLog(home.home()).empty() || kelvane.status().has_value(); },
                                    signal_start_limit));
    // Ended already: the status below tells by what.
    if (!kelvane.status().has_value())
    {
        ASSERT_EQ(::kill(kelvane.pid(), SIGTERM), 0);
    }
    const auto status = kelvane.waitForExit(signal_end_limit);
    ASSERT_TRUE(status.has_value()) << "still running\n" << firstLog(home.home());
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << firstLog(home.home());
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const auto log = firstLog(home.home());
    EXPECT_NE(log.find("Kelvane is shutting down. Exit code : 0 (Success)"), std::string::npos) << log;
}

// A groove run keeps the application busy; a quit is refused meanwhile. A
// SIGTERM cancels the run and ends the program with the normal end, instead
// of waiting for the run to finish.
TEST_F(KvApplicationSignalTest, ASigtermEndsABusyApplicationWithinABound)
{
    const KV::Test::KvTemporaryHome home;
    const juce::File bundle = home.home().getChildFile("long/Long Side.groove");
    ASSERT_TRUE(bundle.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(KV::Test::writeLongLaidOutProject(bundle, 480));
    const auto console = home.home().getChildFile("console.txt");
    KV::Test::KvChildProcess kelvane({KV_APPLICATION_PATH, bundle.getFullPathName().toStdString()},
                                     console.getFullPathName().toStdString());
    ASSERT_TRUE(kelvane.started());
    ASSERT_TRUE(KV::Test::waitUntil(
        [&] {
            return firstLog(home.home()).find("State changed: [DiscLayout] --> [GrooveProcessing]") != std::string::npos || kelvane.status().has_value();
        },
        signal_start_limit));
    ASSERT_FALSE(kelvane.status().has_value()) << console.loadFileAsString();
    ASSERT_TRUE(endsNormallyOnSigterm(kelvane, home.home(), console, "while busy"));
    const auto log = firstLog(home.home());
    EXPECT_NE(log.find("Kelvane is shutting down. Exit code : 0 (Success)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Processing event <GrooveProcessingDidFinish"), std::string::npos)
        << "the groove run was not cancelled";
}

// A help window's web process is the program started again; it reads its
// commands from a pipe. Once no one can write to that pipe (its parent died)
// it ends, instead of reading the pipe's end for ever at full speed.
TEST_F(KvApplicationSignalTest, AWebProcessEndsOnceItsCommandPipeHasNoWriter)
{
    int commands[2];
    int replies[2];
    ASSERT_EQ(::pipe(commands), 0);
    ASSERT_EQ(::pipe(replies), 0);
    // Only the process's own ends reach it; the test's ends stay here.
    ::fcntl(commands[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(replies[0], F_SETFD, FD_CLOEXEC);
    KV::Test::KvChildProcess web({KV_APPLICATION_PATH, "--juce-gtkwebkitfork-child", std::to_string(commands[0]),
                                  std::to_string(replies[1])});
    ::close(commands[0]);
    ::close(replies[1]);
    ASSERT_TRUE(web.started());
    // Up and reading once it has named its window.
    unsigned long window = 0;
    pollfd reply{replies[0], POLLIN, 0};
    ASSERT_EQ(::poll(&reply, 1, static_cast<int>(std::chrono::milliseconds(signal_start_limit).count())), 1);
    ASSERT_EQ(::read(replies[0], &window, sizeof(window)), static_cast<ssize_t>(sizeof(window)));
    EXPECT_NE(window, 0u);
    ::close(commands[1]);
    const auto status = web.waitForExit(signal_end_limit);
    ::close(replies[0]);
    ASSERT_TRUE(status.has_value()) << "the web process still runs without a writer";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
}

// A process's state letter and its parent's pid from its /proc entry; none
// when the entry is gone.
std::optional<std::pair<char, pid_t>> processState(const std::filesystem::path& entry)
{
    std::ifstream stat(entry / "stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The fields after the command, which is in brackets and may hold spaces.
    const auto bracket = line.rfind(')');
    if (bracket == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(bracket + 1));
    char state = '?';
    pid_t parent = 0;
    fields >> state >> parent;
    return std::make_pair(state, parent);
}

// The pid of the web process the given program started, or 0: a process
// whose parent it is, started with the web-process switch.
pid_t webProcessOf(pid_t parent)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string arguments = KV::Test::processArguments(static_cast<pid_t>(std::stoi(name)));
        if (arguments.find("--juce-gtkwebkitfork-child") == std::string::npos)
            continue;
        const auto state = processState(entry.path());
        if (state.has_value() && state->second == parent)
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

// A first start shows What's New in a web view, whose web process is the
// program started again. Both end after a SIGTERM, and so does the leak
// check of each (in the sanitizer build): its checker failing on its own
// (its tracer caught a signal reading the web libraries' thread-local
// storage) had ended the web process with a failure every time.
TEST_F(KvApplicationSignalTest, TheApplicationAndItsWebProcessEndWithoutTheLeakCheckFailing)
{
    const KV::Test::KvTemporaryHome home;
    const auto console = home.home().getChildFile("console.txt");
    KV::Test::KvChildProcess kelvane({KV_APPLICATION_PATH}, console.getFullPathName().toStdString());
    ASSERT_TRUE(kelvane.started());
    pid_t web = 0;
    ASSERT_TRUE(KV::Test::waitUntil(
        [&]
        {
            web = webProcessOf(kelvane.pid());
            return (web != 0 && KV::Test::XServer::hasViewableWindowNamed("What's New")) || kelvane.status().has_value();
        },
        signal_start_limit));
    ASSERT_FALSE(kelvane.status().has_value()) << console.loadFileAsString();
    ASSERT_TRUE(endsNormallyOnSigterm(kelvane, home.home(), console, "with its web process"));
    // The web process is no child of this one: it has ended once its /proc
    // entry is gone or left as a zombie.
    const auto web_entry = std::filesystem::path("/proc") / std::to_string(web);
    EXPECT_TRUE(KV::Test::waitUntil(
        [&web_entry]
        {
            const auto state = processState(web_entry);
            return !state.has_value() || state->first == 'Z';
        },
        signal_end_limit))
        << "the web process still runs";
    const auto output = console.loadFileAsString().toStdString();
    EXPECT_EQ(output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR: LeakSanitizer"), std::string::npos) << output;
}
} // namespace
