#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"

// The Kelvane program itself, started as a user would: a fresh home, the
// virtual display of the test run, the Null audio device.
namespace
{
using namespace std::chrono_literals;

// A sanitizer build starts in a few seconds; these only bound a hang.
constexpr auto start_limit = 120s;
constexpr auto end_limit = 60s;

class RunningKelvane
{
public:
    RunningKelvane(const juce::File& home, const std::vector<std::string>& arguments)
        : m_home(home), m_process(programAndArguments(arguments), consoleFile().getFullPathName().toStdString())
    {
    }

    bool started() const { return m_process.started(); }
    pid_t pid() const { return m_process.pid(); }

    // The program's log of this run (the only one in the fresh home).
    std::string log() const
    {
        const auto logs = m_home.getChildFile(".local/share/Kelvane/log")
                              .findChildFiles(juce::File::findFiles, false, "kelvane_*.log");
        return logs.isEmpty() ? std::string() : logs.getFirst().loadFileAsString().toStdString();
    }
    // What it wrote to standard output and error.
    std::string console() const { return consoleFile().loadFileAsString().toStdString(); }

    // Waits until the log holds the text or the program has ended.
    bool waitForLog(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + start_limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (log().find(text) != std::string::npos)
                return true;
            if (hasEnded())
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The wait status once the program has ended; false on the time-out.
    bool waitForEnd() { return m_process.waitForExit(end_limit).has_value(); }

    // The exit code, or 128 + the signal that ended it.
    int exitCode()
    {
        const auto status = m_process.status();
        if (!status)
            return -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }

    // The process name that pgrep and task managers show.
    std::string processName() const
    {
        return juce::File("/proc/" + juce::String(pid()) + "/comm").loadFileAsString().trim().toStdString();
    }

private:
    juce::File consoleFile() const { return m_home.getChildFile("console.txt"); }

    bool hasEnded() { return m_process.status().has_value(); }

    static std::vector<std::string> programAndArguments(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words{KV_APPLICATION_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    juce::File m_home;
    KV::Test::KvChildProcess m_process;
};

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

// No self-test runner is part of the build: a requested self-test ends the
// program at once as a failed test, and says why.
TEST_F(KvApplicationStartTest, RequestedSelfTestEndsAsFailedWithoutARunner)
{
    for (const std::string mode : {"full", "functionality"})
    {
        const KV::Test::KvTemporaryHome home;
        RunningKelvane kelvane(home.home(), {"-t", mode});
        ASSERT_TRUE(kelvane.started()) << mode;
        ASSERT_TRUE(kelvane.waitForEnd()) << mode << ": still running";
        EXPECT_EQ(kelvane.exitCode(), 38) << mode << "\n" << kelvane.console();
        const std::string log = kelvane.log();
        EXPECT_NE(log.find("Self-test \"" + std::string(mode == "full" ? "Full" : "Functionality") +
                           "\" requested from the command line, but this build has no self-test runner."),
                  std::string::npos)
            << mode << "\n" << log;
        EXPECT_NE(log.find("Kelvane is shutting down. Exit code : 38 (AutomatedTestFailed)"), std::string::npos)
            << mode;
        expectNoFailedCheck(kelvane, mode);
    }
}
} // namespace
