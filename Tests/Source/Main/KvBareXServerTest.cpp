#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/UI/KvXServer.h"

extern char** environ;

namespace
{
using namespace std::chrono_literals;

// A started child process, ended with SIGKILL if the test leaves it running.
class KvChild
{
public:
    explicit KvChild(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Our output would otherwise be mixed with the child's.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~KvChild()
    {
        if (m_pid > 0 && !m_status)
        {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The wait status once the child has ended, polling until the time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_status)
        {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A bare X server of the test's own (no window manager, no other client):
// the display number comes back through the -displayfd pipe.
class KvBareXServer
{
public:
    KvBareXServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_server = std::make_unique<KvChild>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                                      "-screen", "0", "1280x1024x24", "-nolisten",
                                                                      "tcp", "-noreset"});
        ::close(fds[1]);
        std::string number;
        pollfd poll_fd{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&poll_fd, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }

    ~KvBareXServer()
    {
        if (m_server && m_server->started())
        {
            ::kill(m_server->pid(), SIGTERM);
            m_server->waitForExit(10s);
        }
    }

    const std::string& display() const { return m_display; }

private:
    std::unique_ptr<KvChild> m_server;
    std::string m_display;
};

// The application under a bare X server (fresh home, Null audio device)
// stays up with its window mapped, and SIGTERM ends it with exit code 0.
TEST(KvBareXServerTest, TheApplicationStaysUpWithItsWindowAndEndsCleanlyOnSigterm)
{
    KvBareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    KV::Test::KvTemporaryHome home;
    KV::Test::KvEnvironmentOverride display("DISPLAY", juce::String(server.display()));
    KV::Test::KvEnvironmentOverride audio("KV_AUDIO_DEVICE_TYPE", "Null");
    KvChild application({KV_APPLICATION_PATH});
    ASSERT_TRUE(application.started());

    // Mapped within the time-out, and still running a few seconds after start.
    bool mapped = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!mapped && std::chrono::steady_clock::now() < deadline && !application.waitForExit(0ms))
    {
        mapped = KV::Test::XServer::hasViewableTopLevelWindow(server.display().c_str(), 200);
        if (!mapped)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(mapped) << "no window mapped";
    const auto early_exit = application.waitForExit(3s);
    ASSERT_FALSE(early_exit.has_value()) << "ended on its own with wait status " << *early_exit;

    ASSERT_EQ(::kill(application.pid(), SIGTERM), 0);
    const auto status = application.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running 60 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}
} // namespace
