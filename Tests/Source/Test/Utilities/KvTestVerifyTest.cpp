/*
 * Drives the failed-check path of KvTestVerify through its two static settings: the fail action
 * and an optional functor. The first test runs a table of both settings and compares the raised
 * error code and the number of functor calls. The second looks into the raised error itself. The
 * third forks a child that has itself traced, so that the trap of action 0 stops the child and not
 * the test program. The settings are static and outlive a test, so tests that run in this process
 * restore them through a scope object.
 */
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/Utilities/KvTestVerify.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using KV::Test::Util::KvTestVerify;

namespace
{
// Puts the verification's settings back after a test.
class VerifySettingsScope
{
public:
    ~VerifySettingsScope()
    {
        KvTestVerify::m_fail_action = 1;
        KvTestVerify::m_verify_functor = nullptr;
    }
};

// The error code that verify(false) raised, 0 when it returned.
int failedCheckCode()
{
    // A return of 0 means that the check failed silently, so callers can compare one number for
    // both outcomes.
    return KV::Test::raisedErrorCode([] { KvTestVerify::verify(false); });
}
} // namespace

TEST(KvTestVerify, FailActions)
{
    KV::Test::KvMessagingTestEnvironment environment;
    VerifySettingsScope scope;
    struct Case
    {
        // A set functor takes the place of the action: action 1 raises 451 without one, but with
        // one it raises nothing and the functor runs once. Actions 2 and -1 let a failed check
        // pass without an error.
        int fail_action;
        bool functor;
        int raised;
        int functor_calls;
    };
    // No debugger is attached to the test program: action 0 raises the
    // failure instead of ending the program with a trap.
    const Case cases[] = {{1, false, 451, 0}, {0, false, 451, 0}, {2, false, 0, 0}, {-1, false, 0, 0},
                          {1, true, 0, 1},    {0, true, 0, 1},    {2, true, 0, 1}};
    for (const auto& c : cases)
    {
        int calls = 0;
        KvTestVerify::m_fail_action = c.fail_action;
        // The functor holds a reference to this round's counter, so it must be replaced before the
        // round ends; the next round or the settings scope does that.
        KvTestVerify::m_verify_functor = c.functor ? std::function<void()>([&calls] { ++calls; }) : nullptr;
        EXPECT_EQ(failedCheckCode(), c.raised) << c.fail_action << " " << c.functor;
        EXPECT_EQ(calls, c.functor_calls) << c.fail_action << " " << c.functor;

        calls = 0;
        EXPECT_NO_THROW(KvTestVerify::verify(true));
        EXPECT_EQ(calls, 0);
    }
}

TEST(KvTestVerify, RaisedFailureNamesItsCodeAndTheCheck)
{
    KV::Test::KvMessagingTestEnvironment environment;
    VerifySettingsScope scope;
    try
    {
        KvTestVerify::verify(false);
        FAIL() << "no failure raised";
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        EXPECT_EQ(error.getErrorCode(), 451);
        ASSERT_NE(error.getErrorData(), nullptr);
        EXPECT_EQ(error.getErrorData()->getErrorCodeText(), "ErrorCode::Test::AutomatedTestFailed");
        KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, 451);
    }
}

// With a tracer attached, action 0 stops the program with a trap where the
// debugger takes over.
TEST(KvTestVerify, AttachedDebuggerGetsTheTrap)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        // After the fork the child has its own copy of the statics, so the parent's settings stay
        // as they are and no scope object is needed.
        KvTestVerify::m_fail_action = 0;
        KvTestVerify::verify(false);
        ::_exit(3);
    }
    // Waits for the child's next change with a hard time-out.
    const auto waitForChild = [child](int& status) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // With WNOHANG the call returns 0 while the child has not changed, which keeps the
            // loop polling until the deadline.
            const pid_t result = ::waitpid(child, &status, WNOHANG);
            if (result == child)
                return true;
            if (result < 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    int status = 0;
    ASSERT_TRUE(waitForChild(status));
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(WSTOPSIG(status), SIGSTOP);
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    // The result is asserted only after the child is killed and reaped, because a failing ASSERT
    // leaves the test at once.
    const bool changed = waitForChild(status);
    ::kill(child, SIGKILL);
    // A separate variable keeps the stop status for the checks below.
    int ignored = 0;
    ::waitpid(child, &ignored, 0);
    ASSERT_TRUE(changed) << "the child neither stopped nor ended";
    // Exit status 3 in this message means that the check returned in the child without a trap.
    ASSERT_TRUE(WIFSTOPPED(status)) << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
}
