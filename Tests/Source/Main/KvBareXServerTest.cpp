#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/UI/KvBareXServer.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvXServer.h"

namespace
{
using namespace std::chrono_literals;

// The application under a bare X server (fresh home, Null audio device)
// stays up with its window mapped, and SIGTERM ends it with exit code 0.
TEST(KvBareXServerTest, TheApplicationStaysUpWithItsWindowAndEndsCleanlyOnSigterm)
{
    KV::Test::KvBareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    KV::Test::KvTemporaryHome home;
    KV::Test::KvEnvironmentOverride display("DISPLAY", juce::String(server.display()));
    KV::Test::KvEnvironmentOverride audio("KV_AUDIO_DEVICE_TYPE", "Null");
    KV::Test::KvChildProcess application({KV_APPLICATION_PATH});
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
