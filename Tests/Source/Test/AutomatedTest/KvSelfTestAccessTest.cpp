/*
 * Checks the object behind the self-test dialog: the rows it lists, the rows it refuses and the
 * running flags it passes on. Rows are indexes into the two lists, so a change to the order of the
 * case names or of TestData::AllTracks changes what a row means and has to be followed here. The
 * first two tests need the access object alone; the last one also needs messaging and then a
 * published test manager, built in that order.
 */
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/AutomatedTest/KvSelfTestAccess.h"
#include "Test/TestData/KvTestData.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using KV::Test::AutomatedTest::KvSelfTestAccess;
using SelfTestRun = KV::UI::KvISelfTest::Run;
using Program = KV::UI::KvISelfTest::Program;
namespace TestData = KV::Test::AutomatedTest::TestData;

// The test dialog's rows: every test case but Unknown, and the data sets as
// "name / number of files".
TEST(KvSelfTestAccess, ListsTheDialogsTestCasesAndDataSets)
{
    KvSelfTestAccess access;
    const std::vector<std::string> cases{"TrackProcessing", "ProjectProcessing", "GrooveProcessing", "ErrorHandling",
                                         "FunctionalityTest", "Playback", "Presets", "Dialogs", "Settings",
                                         "Internal", "Custom"};
    EXPECT_EQ(access.testCaseNames(), cases);

    const auto data_sets = access.testDataSetNames();
    ASSERT_EQ(data_sets.size(), TestData::AllTracks.size());
    EXPECT_EQ(data_sets[10], "One (short) 48/24 (wav) / 1");
    const auto& first = TestData::AllTracks[0];
    EXPECT_EQ(data_sets[0], first.m_name + " / " + std::to_string(first.m_files.size()));
}

// A row outside the lists is refused before any run starts.
TEST(KvSelfTestAccess, RefusesRowsOutsideTheLists)
{
    KvSelfTestAccess access;
    // Valid rows end at size - 1, so the size itself is the first row past the end.
    const int data_sets = static_cast<int>(TestData::AllTracks.size());
    const struct
    {
        const char* what;
        Program program;
        // Eleven case names give rows 0 to 10, so 11 is the first outside. The lists {0, 11} and
        // {0, data_sets} begin with a valid row, so checking only the first entry would not throw.
        std::vector<int> case_rows;
        std::vector<int> data_set_rows;
    } cases[] = {{"data set past the end", Program::QuickSuite, {}, {0, data_sets}},
                 {"negative data set", Program::AllTests, {}, {-1}},
                 {"the Unknown case", Program::TestCases, {0, 11}, {0}},
                 {"negative case", Program::TestCases, {-1}, {0}}};
    for (const auto& c : cases)
    {
        SelfTestRun run;
        run.program = c.program;
        run.case_rows = c.case_rows;
        run.data_set_rows = c.data_set_rows;
        EXPECT_THROW(access.startTest(run), std::out_of_range) << c.what;
    }
}

// Whether a run is on is the test manager's answer.
TEST(KvSelfTestAccess, ReportsTheTestManagersRunningFlags)
{
    // The manager's watchdog thread listens for messages.
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    KvSelfTestAccess access;
    EXPECT_FALSE(access.isTestRunning());
    EXPECT_FALSE(access.isErrorHandlingTestRunning());
    manager->setTestRunning(true);
    manager->setErrorHandlingTestRunning(true);
    EXPECT_TRUE(access.isTestRunning());
    EXPECT_TRUE(access.isErrorHandlingTestRunning());
}
} // namespace
