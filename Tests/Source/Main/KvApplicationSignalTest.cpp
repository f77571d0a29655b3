#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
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
    ASSERT_EQ(::kill(kelvane.pid(), SIGTERM), 0);
    const auto status = kelvane.waitForExit(signal_end_limit);
    ASSERT_TRUE(status.has_value()) << "still running while the box is open\n" << firstLog(home.home());
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << console.loadFileAsString();
    const auto log = firstLog(home.home());
    EXPECT_NE(log.find("Termination requested by signal."), std::string::npos) << log;
    EXPECT_NE(log.find("Kelvane is shutting down. Exit code : 0 (Success)"), std::string::npos) << log;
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
} // namespace
