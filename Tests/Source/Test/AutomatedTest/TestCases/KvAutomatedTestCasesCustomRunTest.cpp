/*
 * Runs project processing and playback through the real runner on one generated data set, and
 * prints how long it took. The data folder comes from the environment, and the test is skipped
 * when the variable is not set. Its DISABLED_ prefix keeps it out of a normal run, so it has to be
 * asked for with --gtest_also_run_disabled_tests.
 */
#include "Source/Test/AutomatedTest/TestCases/KvTestCasesApplication.h"

#include "Test/AutomatedTest/KvAutomatedTestRunner.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/TestData/KvTestData.h"
#include "Test/Utilities/KvTestVerify.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace KV::Test::AutomatedTest;

namespace
{
// A custom run through the runner on the generated test data named by
// KV_SELFTEST_DATA; too long for every push, so disabled here and run under
// CTest's label selftest-full.
class KvAutomatedTestCasesCustomRun : public KV::Test::KvTestCasesApplication
{
protected:
    void TearDown() override
    {
        // This static value outlives the fixture, so it is set to 1 here for whatever runs next in
        // the process.
        KV::Test::Util::KvTestVerify::m_fail_action = 1;
        KvTestCasesApplication::TearDown();
    }
};
} // namespace

TEST_F(KvAutomatedTestCasesCustomRun, DISABLED_ProjectProcessingAndPlaybackOnThe1234Set)
{
    const char* data = std::getenv("KV_SELFTEST_DATA");
    if (data == nullptr)
        GTEST_SKIP() << "KV_SELFTEST_DATA names no generated test data";
    KV::Test::Util::KvTestingPaths::setNextCloudRoot(data);

    auto parameters = std::make_shared<KvTestExecutionParameters>(TestType::CustomTest);
    parameters->m_test_cases = {TestCasesId::ProjectProcessing, TestCasesId::Playback};
    parameters->m_test_data = {TestData::AudioFiles48_24_wav};
    parameters->m_watchdog_enabled = false;
    parameters->m_debug_break = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runOnTestThread(
                  [&] {
                      // The runner is created, used and destroyed on the test thread; the thread
                      // gets 7000 seconds, a little under two hours.
                      KvAutomatedTestRunner runner;
                      runner.runTests(parameters);
                  },
                  std::chrono::seconds(7000)),
              0);
    std::printf("custom run: %lld s\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                                                   std::chrono::steady_clock::now() - start)
                                                                   .count()));
}
