/*
 * Runs JUCE's message loop in rounds of about 5 ms, each led by an optional hook, so that a test
 * can wait for asynchronous work and still meet a deadline. The pumps must be called on the
 * message thread, while the plain waits block whichever thread calls them. Work that overruns its
 * bound on another thread ends the process, since that thread cannot be stopped. A test can also
 * be run again in a child process with its own environment.
 */
#include "Support/KvTestSupport.h"

#include "Support/KvDispatchWatchdog.h"
#include "Support/KvEnvironmentOverride.h"

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <future>
#include <list>
#include <thread>

namespace KV::Test
{
namespace
{
std::atomic<PumpRoundHook> s_pump_round_hook{nullptr};

void pumpOneRound(juce::MessageManager& message_manager)
{
    // Loaded once, so that a hook cleared by another thread between the test and the call cannot
    // lead to a null call.
    if (const auto hook = s_pump_round_hook.load())
        hook();
    message_manager.runDispatchLoopUntil(5);
}
} // namespace

void setPumpRoundHook(PumpRoundHook hook)
{
    s_pump_round_hook = hook;
}

bool pumpMessageLoopUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const KvDispatchWatchdog bound(timeout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto* message_manager = juce::MessageManager::getInstance();
    while (!predicate())
    {
        // The predicate is asked once more at the deadline, so a message handled in the last round
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return predicate();
        pumpOneRound(*message_manager);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void exitUnless(bool ended, const char* what)
{
    if (ended)
        return;
    std::fprintf(stderr, "%s did not end within its bound; the test program stops here.\n", what);
    std::fflush(stderr);
    // No destructors or exit handlers run here, as they could wait for the stuck thread.
    std::_Exit(1);
}

void runOnWorker(const std::function<void()>& work, std::chrono::milliseconds bound)
{
    auto result = std::async(std::launch::async, work);
    // This must come before the future is destroyed: the destructor of a future from std::async
    // waits for its thread without limit.
    exitUnless(result.wait_for(bound) == std::future_status::ready, "Work on a worker thread");
    result.get();
}

void pumpMessageLoopFor(std::chrono::milliseconds duration)
{
    const KvDispatchWatchdog bound(duration);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    auto* message_manager = juce::MessageManager::getInstance();
    while (std::chrono::steady_clock::now() < deadline)
        pumpOneRound(*message_manager);
}

bool deliverPosted(int rounds, std::chrono::milliseconds timeout)
{
    for (int round = 0; round < rounds; ++round)
    {
        // Shared with the callback, which may still run after a time-out has ended this call.
        auto done = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([done] { *done = true; });
        if (!pumpMessageLoopUntil([done] { return done->load(); }, timeout))
            return false;
    }
    return true;
}

std::string testProgramPath()
{
    return juce::File("/proc/self/exe").getLinkedTarget().getFullPathName().toStdString();
}

int rerunCurrentTest(const std::vector<std::string>& launcher,
                     const std::vector<std::pair<std::string, std::string>>& variables, std::chrono::seconds timeout)
{
    // Null outside a running test, so this is called only from within one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::StringArray command;
    for (const auto& word : launcher)
        command.add(juce::String(word));
    // A disabled test run on purpose stays selected in the rerun.
    command.addArray({juce::String(testProgramPath()),
                      juce::String("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
                      "--gtest_also_run_disabled_tests"});
    juce::ChildProcess child;
    bool started = false;
    {
        // The overrides last just until the child has started and inherited them. A list builds
        // each one in place and never moves it.
        std::list<KvEnvironmentOverride> environment;
        for (const auto& [name, value] : variables)
            environment.emplace_back(name.c_str(), juce::String(value));
        started = child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    }
    if (!started)
        return -1;
    // The output is read on its own thread so that a full pipe never stops the child.
    juce::String output;
    std::thread reader([&] { output = child.readAllProcessOutput(); });
    const bool finished = child.waitForProcessToFinish(static_cast<int>(timeout.count() * 1000));
    if (!finished)
        child.kill();
    // The output may be read only after the join.
    reader.join();
    // A skipped test also exits with 0 but reports "0 tests" as passed, so it yields -1.
    int exit_code = finished ? static_cast<int>(child.getExitCode()) : -1;
    // A rerun that ran no test proves nothing.
    if (exit_code == 0 && !output.contains("[  PASSED  ] 1 test."))
        exit_code = -1;
    if (exit_code != 0)
        std::fputs(output.toRawUTF8(), stderr);
    return exit_code;
}
} // namespace KV::Test
