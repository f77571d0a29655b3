#include "Support/KvTestSupport.h"
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <regex>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Components/Lifecycle/KvCrashReportWriter.h"
#include "Components/Lifecycle/KvExceptionHandler.h"
#include "ExceptionHandling/ErrorGenerator.h"

extern char** environ;

namespace
{
using KV::ExceptionHandling::KvCrashReportWriter;
using KV::ExceptionHandling::KvExceptionHandler;
using Orlisk::Lib::ExceptionHandling::ErrorType;

constexpr const char* folder_variable = "KV_TEST_CRASH_FOLDER";
constexpr const char* fault_variable = "KV_TEST_CRASH_FAULT";
constexpr const char* shown_variable = "KV_TEST_CRASH_SHOWN";
constexpr const char* log_name = "crashing_run.log";

juce::File executable()
{
    return juce::File(KV::Test::testProgramPath());
}

std::vector<std::string> linesOf(const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    std::vector<std::string> result;
    for (const auto& line : lines)
        result.push_back(line.toStdString());
    return result;
}

// Runs only as the child of the crash test: registers the handler for the
// folder it is given and then faults as asked.
TEST(KvExceptionHandlerTest, DISABLED_ChildCrashes)
{
    const juce::File folder(juce::String(std::getenv(folder_variable)));
    KvExceptionHandler::registerExceptionHandler(folder, folder.getChildFile(log_name));
    const std::string fault = std::getenv(fault_variable);
    // A null store would be caught by the undefined-behaviour sanitizer
    // before any signal; the fault signal itself is raised instead.
    if (fault == "SIGSEGV")
        ::raise(SIGSEGV);
    const auto error = KV::Enum::fromName<ErrorType>(fault);
    ASSERT_TRUE(error.has_value());
    Orlisk::Lib::ExceptionHandling::ErrorGenerator().generate(*error);
}

// Runs only as the child of the crash test: the next start, which prints the
// report the crashed run left and, when asked, has shown it.
TEST(KvExceptionHandlerTest, DISABLED_ChildStartsAgain)
{
    const juce::File folder(juce::String(std::getenv(folder_variable)));
    KvExceptionHandler::registerExceptionHandler(folder, juce::File());
    std::cout << "PREVIOUS REPORT BEGIN\n" << KvExceptionHandler::getPreviousCrashReport() << "PREVIOUS REPORT END" << std::endl;
    if (std::getenv(shown_variable) != nullptr)
        KvExceptionHandler::previousCrashReportShown();
}

// Starts the program again as DISABLED_ChildStartsAgain; returns the previous
// report it printed.
std::string previousReportAtNextStart(const juce::File& folder, bool show)
{
    ::setenv(folder_variable, folder.getFullPathName().toRawUTF8(), 1);
    if (show)
        ::setenv(shown_variable, "1", 1);
    else
        ::unsetenv(shown_variable);
    juce::ChildProcess next;
    if (!next.start(juce::StringArray{executable().getFullPathName(),
                                      "--gtest_filter=KvExceptionHandlerTest.DISABLED_ChildStartsAgain",
                                      "--gtest_also_run_disabled_tests"},
                    juce::ChildProcess::wantStdOut))
        return "(not started)";
    const std::string output = next.readAllProcessOutput().toStdString();
    ::unsetenv(shown_variable);
    if (!next.waitForProcessToFinish(60000) || next.getExitCode() != 0)
        return "(failed) " + output;
    const auto begin = output.find("PREVIOUS REPORT BEGIN\n");
    const auto end = output.find("PREVIOUS REPORT END");
    if (begin == std::string::npos || end == std::string::npos)
        return "(no report printed) " + output;
    const auto from = begin + std::string("PREVIOUS REPORT BEGIN\n").size();
    return output.substr(from, end - from);
}

// Starts this test program for one child test with the folder and fault in
// its environment; returns the wait status.
int runCrashingChild(const juce::File& folder, const std::string& fault)
{
    ::setenv(folder_variable, folder.getFullPathName().toRawUTF8(), 1);
    ::setenv(fault_variable, fault.c_str(), 1);
    // The address sanitizer leaves the fault signals to the program.
    ::setenv("ASAN_OPTIONS", "handle_segv=0:handle_abort=0", 1);
    // The program replaces the shell, so the wait status is the child's own.
    const std::string command = "exec '" + executable().getFullPathName().toStdString() +
                                "' --gtest_filter=KvExceptionHandlerTest.DISABLED_ChildCrashes"
                                " --gtest_also_run_disabled_tests";
    return std::system(command.c_str());
}

TEST(KvExceptionHandlerTest, CrashedChildLeavesItsReportAndDiesByTheSignal)
{
    struct Case
    {
        const char* fault;
        int signal_number;
    };
    const Case cases[] = {{"SIGSEGV", SIGSEGV}, {"StdAbort", SIGABRT}};
    for (const auto& c : cases)
    {
        const juce::TemporaryFile temporary;
        const juce::File folder = temporary.getFile();
        ASSERT_TRUE(folder.createDirectory());
        const int status = runCrashingChild(folder, c.fault);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.fault << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal_number) << c.fault;

        const auto report = linesOf(folder.getChildFile(KvExceptionHandler::CrashReportFilename));
        ASSERT_FALSE(report.empty()) << c.fault;
        const std::regex prefix(R"(^\d{6} \d{2}:\d{2}:\d{2},\d{3} E +\d+ \[ExceptionH\] )");
        std::vector<std::string> texts;
        for (const auto& line : report)
        {
            std::smatch match;
            if (std::regex_search(line, match, prefix))
                texts.push_back(match.suffix());
        }
        // The section headers and the named lines in the report's order.
        const std::vector<std::string> order{
            "         -----   Crash information   -----",
            "         -----   Operating system information   -----",
            "Operating system",
            "         -----   Hardware information   -----",
            "Running in app extension sandbox",
            "Running in app extension sandbox",
            "         -----   Memory information   -----",
            "Installed memory (MB)",
            "Page size",
            "Total virtual memory (MB)",
            "Wired virtual memory (MB)",
            "Active virtual memory (MB)",
            "Inactive virtual memory (MB)",
            "Free virtual memory (MB)",
            "         -----   Windows Features   -----",
            "MMX",
            "Neon",
            "         -----   Stack   -----",
        };
        std::size_t at = 0;
        for (const auto& text : texts)
            if (at < order.size() && text.rfind(order[at], 0) == 0)
                ++at;
        EXPECT_EQ(at, order.size()) << c.fault << ": stopped before \"" << (at < order.size() ? order[at] : "") << "\"";

        const std::string mmx = std::string("MMX") + std::string(37, ' ') + ": " +
                                (juce::SystemStats::hasMMX() ? "1" : "0");
        EXPECT_NE(std::find(texts.begin(), texts.end(), mmx), texts.end()) << c.fault;
        const auto features = std::find(texts.begin(), texts.end(), order[14]);
        ASSERT_NE(features, texts.end());
        EXPECT_EQ(std::distance(features, std::find(texts.begin(), texts.end(), order.back())), 23)
            << "22 feature lines";
        EXPECT_TRUE(folder.getChildFile(log_name).loadFileAsString().contains("Crash information"))
            << "the report is in the application log too";

        // The next start finds the report and reuses the file for its own
        // run; the report is kept, whole, through every start until it has
        // been shown.
        const std::string crashed_report =
            folder.getChildFile(KvExceptionHandler::CrashReportFilename).loadFileAsString().toStdString();
        EXPECT_EQ(previousReportAtNextStart(folder, false), crashed_report) << c.fault;
        EXPECT_EQ(folder.getChildFile(KvExceptionHandler::CrashReportFilename).getSize(), 0)
            << "a run that ends normally leaves no report";
        EXPECT_EQ(previousReportAtNextStart(folder, true), crashed_report) << c.fault << ": still there, then shown";
        EXPECT_EQ(previousReportAtNextStart(folder, false), "") << c.fault << ": once shown it is gone";
        folder.deleteRecursively();
    }
}

// Runs only as the child of the thread-end test: a thread installs the
// handler and ends; an object of that thread that outlives the handler's
// stack notes which signal stack is installed at that point.
TEST(KvExceptionHandlerTest, DISABLED_ChildEndsAThread)
{
    const juce::File folder(juce::String(std::getenv(folder_variable)));
    KvExceptionHandler::registerExceptionHandler(folder, juce::File());
    struct Seen
    {
        void* before = nullptr;
        void* during = nullptr;
        void* at_end = nullptr;
    };
    static Seen seen;
    const auto installed = [] {
        stack_t now{};
        ::sigaltstack(nullptr, &now);
        return (now.ss_flags & SS_DISABLE) != 0 ? nullptr : now.ss_sp;
    };
    std::thread([&installed] {
        struct LastWord
        {
            void (*note)() = nullptr;
            ~LastWord() { note(); }
        };
        // Made before the handler's stack, so it ends after it.
        thread_local LastWord last_word;
        last_word.note = [] {
            stack_t now{};
            ::sigaltstack(nullptr, &now);
            seen.at_end = (now.ss_flags & SS_DISABLE) != 0 ? nullptr : now.ss_sp;
        };
        seen.before = installed();
        KvExceptionHandler::registerThreadExceptionHandler();
        seen.during = installed();
    }).join();
    std::cout << "REPLACED " << (seen.during != seen.before) << " RESTORED " << (seen.at_end == seen.before)
              << std::endl;
}

TEST(KvExceptionHandlerTest, EndingThreadPutsBackItsEarlierSignalStack)
{
    const juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
    ASSERT_TRUE(folder.createDirectory());
    ::setenv(folder_variable, folder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    ASSERT_TRUE(child.start(juce::StringArray{executable().getFullPathName(),
                                              "--gtest_filter=KvExceptionHandlerTest.DISABLED_ChildEndsAThread",
                                              "--gtest_also_run_disabled_tests"},
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const std::string output = child.readAllProcessOutput().toStdString();
    ASSERT_TRUE(child.waitForProcessToFinish(60000));
    // A sanitizer that finds freed memory installed as the stack fails the child.
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    EXPECT_NE(output.find("REPLACED 1 RESTORED 1"), std::string::npos) << output;
    folder.deleteRecursively();
}

TEST(KvExceptionHandlerTest, VirtualMemoryTableFromTheKernelFigures)
{
    // MiB = kB >> 10; the total adds free, active, inactive and unevictable.
    const std::string meminfo = "MemTotal:       16000000 kB\n"
                                "MemFree:         2097152 kB\n"
                                "Active:          3145728 kB\n"
                                "Inactive:        1049600 kB\n"
                                "Active(anon):     999999 kB\n"
                                "Unevictable:        2048 kB\n";
    std::int64_t mib[5] = {};
    KvCrashReportWriter::readVirtualMemory(meminfo.data(), meminfo.size(), mib);
    const std::int64_t total_kb = 2097152 + 3145728 + 1049600 + 2048;
    EXPECT_EQ(mib[0], total_kb / 1024);
    EXPECT_EQ(mib[1], 2);
    EXPECT_EQ(mib[2], 3072);
    EXPECT_EQ(mib[3], 1025);
    EXPECT_EQ(mib[4], 2048);

    std::int64_t none[5] = {1, 1, 1, 1, 1};
    KvCrashReportWriter::readVirtualMemory("", 0, none);
    for (const auto value : none)
        EXPECT_EQ(value, 0) << "unreadable figures are zero";
}

TEST(KvExceptionHandlerTest, LinePrefixHasTheLogsLayout)
{
    char buffer[128];
    const std::size_t size = KvCrashReportWriter::formatLinePrefix(buffer, sizeof(buffer), 0);
    const std::string prefix(buffer, size);
    EXPECT_TRUE(std::regex_match(prefix, std::regex(R"(\d{6} \d{2}:\d{2}:\d{2},\d{3} E +\d+ \[ExceptionH\] )")))
        << prefix;
    // The thread field is right-aligned in 14 columns.
    EXPECT_GE(prefix.find(" [ExceptionH]") - prefix.find(" E ") - 3, 14u) << prefix;

    // The date part against the C library's own conversion of the same second.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char expected[16];
    std::strftime(expected, sizeof(expected), "%m%d%y", &utc);
    EXPECT_EQ(prefix.substr(0, 6), expected) << "(fails only across a midnight)";
}

TEST(KvExceptionHandlerTest, NoProviderMeansNoExtraFile)
{
    EXPECT_EQ(KvExceptionHandler::getHandlerFileName(), "");
}
} // namespace
