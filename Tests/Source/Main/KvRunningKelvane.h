#pragma once

#include <JuceHeader.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvXServer.h"

// The Kelvane program itself, started as a user would: a fresh home, the
// virtual display of the test run, the Null audio device.
namespace KV::Test::Application
{
using namespace std::chrono_literals;

// A sanitizer build starts in a few seconds; these only bound a hang.
constexpr auto start_limit = 120s;
constexpr auto end_limit = 60s;

class RunningKelvane
{
public:
    RunningKelvane(const juce::File& home, const std::vector<std::string>& arguments,
                   const juce::String& console_name = "console.txt")
        : m_home(home), m_console_name(console_name),
          m_process(programAndArguments(arguments), consoleFile().getFullPathName().toStdString())
    {
    }

    bool started() const { return m_process.started(); }
    pid_t pid() const { return m_process.pid(); }

    // Whether a help page's web process (the program run anew) runs.
    bool runsAWebProcess() const
    {
        const juce::File tasks("/proc/" + juce::String(pid()) + "/task");
        for (const auto& task : tasks.findChildFiles(juce::File::findDirectories, false))
        {
            std::ifstream children(task.getChildFile("children").getFullPathName().toStdString());
            for (pid_t child = 0; children >> child;)
            {
                const std::string arguments = KV::Test::processArguments(child);
                if (arguments.find("--juce-gtkwebkitfork-child") != std::string::npos)
                    return true;
            }
        }
        return false;
    }

    // The program's log of this run: the first one in the fresh home, or
    // the one of a later run (their names hold the start time).
    std::string log(int run = 0) const
    {
        auto logs = m_home.getChildFile(".local/share/Kelvane/log")
                        .findChildFiles(juce::File::findFiles, false, "kelvane_*.log");
        logs.sort();
        return run < logs.size() ? logs[run].loadFileAsString().toStdString() : std::string();
    }
    // What it wrote to standard output and error.
    std::string console() const { return consoleFile().loadFileAsString().toStdString(); }

    // Waits until the log holds the text or the program has ended.
    bool waitForLog(const std::string& text, int run = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + start_limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (log(run).find(text) != std::string::npos)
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

    bool hasEnded() { return m_process.status().has_value(); }

    // What a run that does not end was doing: its last log lines without the
    // watchdog's once-a-second ones, and each thread with the system call it waits in.
    std::string hangReport(int run) const
    {
        juce::StringArray lines;
        lines.addLines(juce::String(log(run)));
        juce::StringArray kept;
        for (const auto& line : lines)
            if (!line.contains("WatchdogHeartbeat"))
                kept.add(line);
        kept.removeRange(0, kept.size() - 60);
        juce::String report = kept.joinIntoString("\n") + "\nThreads:\n";
        const juce::File tasks("/proc/" + juce::String(pid()) + "/task");
        for (const auto& task : tasks.findChildFiles(juce::File::findDirectories, false))
        {
            // Found by its key: the lines before it differ between kernels.
            juce::String state;
            for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
                if (line.startsWith("State:"))
                    state = line.fromFirstOccurrenceOf(":", false, false).trim();
            // The system call it waits in, by number, as proc(5) gives it.
            const auto call = task.getChildFile("syscall").loadFileAsString().upToFirstOccurrenceOf(" ", false, false);
            report << task.getFileName() << " " << task.getChildFile("comm").loadFileAsString().trim() << " " << state
                   << " syscall " << call.trim() << "\n";
        }
        return report.toStdString();
    }

private:
    juce::File consoleFile() const { return m_home.getChildFile(m_console_name); }

    static std::vector<std::string> programAndArguments(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words{KV_APPLICATION_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    juce::File m_home;
    juce::String m_console_name;
    KV::Test::KvChildProcess m_process;
};

constexpr const char* normal_end = "Kelvane is shutting down. Exit code : 0 (Success)";

inline std::string lastLine(const std::string& text)
{
    auto end = text.find_last_not_of("\n ");
    if (end == std::string::npos)
        return {};
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

inline bool windowShown()
{
    return KV::Test::waitUntil(
        [] { return KV::Test::XServer::hasViewableTopLevelWindow(std::getenv("DISPLAY"), 1000); }, start_limit);
}

inline juce::File startCookie(const juce::File& home)
{
    return home.getChildFile(".cache/app.kelvane.Kelvane/start_cookie");
}

inline juce::File settingsFile(const juce::File& home)
{
    return home.getChildFile(".local/share/Kelvane/app_settings.json");
}

// Below the free disk space limit the program warns once per run in a modal
// box, which a user closes before going on. The log tells whether it will.
// True when a box was closed.
inline bool closeLimitedDiskSpaceBoxIfShown(RunningKelvane& kelvane, int run)
{
    const std::string check = "Free disk space check: ";
    if (!kelvane.waitForLog(check, run))
    {
        ADD_FAILURE() << "no free disk space check in run " << run << "\n" << kelvane.console();
        return false;
    }
    const auto log = kelvane.log(run);
    const auto start = log.find(check);
    const auto line = log.substr(start, log.find('\n', start) - start);
    if (line.find("warning the user") == std::string::npos)
        return false;
    const char* const title = "Limited Disk Space";
    EXPECT_TRUE(KV::Test::waitUntil([&] { return KV::Test::XServer::hasViewableWindowNamed(title); }, start_limit))
        << line;
    // A request that comes while the box is still being set up goes unheard:
    // it is repeated until the box has gone.
    const bool closed = KV::Test::waitUntil(
        [&]
        {
            KV::Test::XServer::requestCloseOfWindowNamed(title);
            std::this_thread::sleep_for(300ms);
            return !KV::Test::XServer::hasViewableWindowNamed(title);
        },
        end_limit);
    if (!closed)
    {
        KV::Test::writeArtefact(KV::Test::captureRootWindow(), "limited_disk_space_box_" + juce::String(run) + ".png");
        ADD_FAILURE() << "the limited disk space box stayed open in run " << run;
    }
    return true;
}

// The screen once the predicate holds for it (a loaded machine paints late).
inline juce::Image shootWhen(const juce::String& name, const std::function<bool(const juce::Image&)>& ready)
{
    juce::Image screen;
    const bool shown = KV::Test::waitUntil(
        [&]
        {
            std::this_thread::sleep_for(200ms);
            screen = KV::Test::captureRootWindow();
            return screen.isValid() && ready(screen);
        },
        start_limit);
    EXPECT_TRUE(KV::Test::writeArtefact(screen, name).existsAsFile());
    EXPECT_TRUE(shown) << name.toStdString() << ": the screen never showed what the test waits for";
    return screen;
}


// The main window as it opens at first start: at 150, 150 with the menu bar
// on top and the sections below it on the background colour.
constexpr int window_x = 150;
constexpr int window_y = 150;
inline const juce::Colour background(0xFF1B1B1B);
} // namespace KV::Test::Application
