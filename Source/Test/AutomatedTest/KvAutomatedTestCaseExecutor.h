#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommandId.h"

#include <functional>
#include <string>
#include <utility>

namespace KV::Test
{
class KvITestManager;
}

namespace KV::Test::AutomatedTest
{
// Runs every test command of the self-test on the self-test thread: checks
// that a run is active, turns a stop request into the stop error (once until
// the next suite starts), turns an error that reached the mock into the test
// failure, numbers the commands, logs them, shows them on the status line and
// calls the hooks around them. A command class has a compile-time
// `CommandId`, a default constructor and an `execute` taking the arguments.
class KvAutomatedTestCaseExecutor
{
public:
    KvAutomatedTestCaseExecutor();

    void setBeforeCommandHook(std::function<void()> hook) { m_before_command_hook = std::move(hook); }
    void setAfterCommandHook(std::function<void()> hook) { m_after_command_hook = std::move(hook); }
    // A new suite reports its own stop again.
    void resetStopReported() { m_stop_reported = false; }

    template <class TTestCase, class... TArguments>
    void runTest(TArguments&&... arguments)
    {
        if (!beginCommand())
            return;
        const int count = ++m_command_count;
        TTestCase command;
        if (m_before_command_hook)
            m_before_command_hook();
        const std::string name(KV::Enum::name(TTestCase::CommandId));
        logAndShowStart(count, name);
        command.execute(std::forward<TArguments>(arguments)...);
        raiseTrappedError();
        logEnd(count, name);
        if (m_after_command_hook)
            m_after_command_hook();
    }

    int getCommandCount() const { return m_command_count; }

private:
    // The checks before a command: active run, trapped error, stop. False
    // when the command is to be skipped silently.
    bool beginCommand();
    // An error that reached the mock while its trap was set fails the test here.
    void raiseTrappedError();
    static void logAndShowStart(int count, const std::string& name);
    static void logEnd(int count, const std::string& name);

    KV::Test::KvITestManager* m_test_manager = nullptr;
    std::function<void()> m_before_command_hook;
    std::function<void()> m_after_command_hook;
    bool m_stop_reported = false;
    int m_command_count = 0;
};
} // namespace KV::Test::AutomatedTest
