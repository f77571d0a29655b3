#include <gtest/gtest.h>

#include "Infrastructure/Common/KvApplicationExitCode.h"

namespace
{
using KV::Lifecycle::ApplicationExitCode;
using KV::Lifecycle::getApplicationExitCode;

TEST(KvApplicationExitCodeTest, ErrorCodesMapToTheExitCodeTable)
{
    struct Case
    {
        int error_code;
        int exit_code;
        const char* name;
    };
    // The exception kinds and the self-test's errors by table, the Internal
    // group 201..248, else KvError.
    const Case cases[] = {
        {0, 33, "KvException"},   {4, 33, "KvException"},    {2, 36, "GeneralException"}, {3, 34, "StdException"},
        {1, 32, "AssertionFailed"}, {5, 35, "KvError"},      {200, 35, "KvError"},        {201, 37, "InternalError"},
        {206, 37, "InternalError"}, {248, 37, "InternalError"}, {249, 35, "KvError"},     {250, 35, "KvError"},
        {50, 35, "KvError"},      {63, 35, "KvError"},       {101, 35, "KvError"},        {153, 35, "KvError"},
        {300, 35, "KvError"},     {350, 35, "KvError"},      {407, 35, "KvError"},        {-1, 35, "KvError"},
        {5000, 35, "KvError"},
        // The self-test's own errors end an unattended run with the run's
        // outcome, whichever of the two reports it first.
        {450, 16, "UserStopped"}, {451, 38, "AutomatedTestFailed"}, {449, 35, "KvError"}, {452, 35, "KvError"},
    };
    for (const auto& c : cases)
    {
        const auto code = getApplicationExitCode(c.error_code);
        EXPECT_EQ(static_cast<int>(code), c.exit_code) << "error code " << c.error_code;
        EXPECT_EQ(KV::Enum::name(code), c.name) << "error code " << c.error_code;
    }
}

TEST(KvApplicationExitCodeTest, EveryExitCodeHasItsValueAndName)
{
    const std::pair<int, const char*> table[] = {
        {0, "Success"},         {16, "UserStopped"},       {17, "SingleInstance_ApplicationAlreadyRunning"},
        {32, "AssertionFailed"}, {33, "KvException"},      {34, "StdException"},
        {35, "KvError"},        {36, "GeneralException"},  {37, "InternalError"},
        {38, "AutomatedTestFailed"}, {48, "WinSEH"},       {49, "UnknownError"},
        {50, "TerminateProcess"}, {51, "ErrorAtShutdown"},
    };
    EXPECT_EQ(KV::Enum::count<ApplicationExitCode>(), std::size(table));
    for (const auto& [value, name] : table)
    {
        const auto code = KV::Enum::fromName<ApplicationExitCode>(name);
        ASSERT_TRUE(code.has_value()) << name;
        EXPECT_EQ(static_cast<int>(*code), value) << name;
    }
    EXPECT_EQ(KV::Enum::name(static_cast<ApplicationExitCode>(18)), "") << "unused values have no name";
}
} // namespace
