#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include <functional>
#include <iterator>

#include "ExceptionHandling/ErrorGenerator.h"
#include "Support/KvSanitizers.h"

using Orlisk::Lib::ExceptionHandling::ErrorGenerator;
using Orlisk::Lib::ExceptionHandling::ErrorType;

namespace
{
struct SignalCase
{
    ErrorType type;
    int signal;
    bool sanitizers_keep_it; // false where a sanitizer turns the signal into its own error exit
};

constexpr bool sanitized = KV::Test::sanitized;

// One child process per kind: each must end on its signal (or, where a
// sanitizer intercepts the fault, at least not end normally).
TEST(ErrorGeneratorDeathTest, EveryKindEndsTheProcessWithItsSignal)
{
    const SignalCase cases[] = {
        {ErrorType::AccessViolation, SIGSEGV, false},
        {ErrorType::DivisionByZero, SIGFPE, false},
        {ErrorType::StdTerminate, SIGABRT, true},
        {ErrorType::StdAbort, SIGABRT, true},
        {ErrorType::PureVirtualFunctionCall, SIGABRT, true},
        {ErrorType::InvalidParameter, SIGABRT, false},
        {ErrorType::NewOperatorFault, SIGILL, true},
    };
    ASSERT_EQ(std::size(cases), KV::Enum::count<ErrorType>());
    for (const auto& c : cases)
    {
        const int expected_signal = c.signal;
        const bool exact = !sanitized || c.sanitizers_keep_it;
        EXPECT_EXIT(ErrorGenerator().generate(c.type),
                    [=](int status) {
                        if (exact)
                            return WIFSIGNALED(status) && WTERMSIG(status) == expected_signal;
                        return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                    },
                    "")
            << KV::Enum::name(c.type);
    }
}

TEST(ErrorGenerator, ValueOutsideTheKindsThrowsAndTheProcessGoesOn)
{
    EXPECT_THROW(ErrorGenerator().generate(static_cast<ErrorType>(7)), std::bad_function_call);
    EXPECT_EQ(KV::Enum::count<ErrorType>(), 7u);
}
} // namespace
