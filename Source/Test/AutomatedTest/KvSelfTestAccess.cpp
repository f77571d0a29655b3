/*
 * Turns the choices made in the test dialog into a self-test run and answers its questions about a
 * running test. The dialog works with row numbers: the name lists give the order of the rows, and
 * startTest translates chosen rows back into test case ids and data sets by the same order. It
 * fills a fresh parameter object, logs it and posts it as a RunTest message, so the run itself
 * happens elsewhere and later.
 */
#include "Test/AutomatedTest/KvSelfTestAccess.h"

#include <fmt/format.h>

#include <memory>
#include <stdexcept>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadStartTest.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"

namespace KV::Test::AutomatedTest
{
namespace
{
using MessageRunTest = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunTest,
                                                KV::Messaging::KvMessagePayloadStartTest>;

// Also the upper bound for case rows: 0 to 10 are valid and equal the numeric values of the ids.
constexpr int NumTestCaseRows = 11; // every case but Unknown

KvITestManager& testManager()
{
    return *InterfaceManager().getInterface<KvITestManager>();
}

// TestCases leaves the switch and becomes CustomTest, the type for which the runner takes the
// listed cases.
TestType testType(KV::UI::KvISelfTest::Program program)
{
    switch (program)
    {
    case KV::UI::KvISelfTest::Program::QuickSuite:
        return TestType::FunctionalityTest;
    case KV::UI::KvISelfTest::Program::AllTests:
        return TestType::AllTests;
    case KV::UI::KvISelfTest::Program::TestCases:
        break;
    }
    return TestType::CustomTest;
}

// The number after the slash is the count of files, so a set named "Short" with 3 files reads
// "Short / 3".
std::string dataSetName(const KV::Test::Util::KvTestingDataFiles& data_set)
{
    return fmt::format("{} / {}", data_set.m_name, data_set.m_files.size());
}

// Returns the row as an index or throws std::out_of_range. With 11 rows, 0 and 10 pass while -1
// and 11 throw; with an empty list every row throws. The negative test comes first so that the
// cast only sees values it keeps unchanged.
std::size_t checkedRow(int row, std::size_t rows, const char* list)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows)
        throw std::out_of_range(fmt::format("No row {} in the self-test's {} ({} rows)", row, list, rows));
    return static_cast<std::size_t>(row);
}

template <typename E>
std::string enumText(E value)
{
    return std::string(KV::Enum::name(value));
}

void logSetting(const char* label, const std::string& value)
{
    // The label is padded to 30 characters to align the values: "Loop Mode" has 9 and gets 21
    // spaces.
    KV_LOG(Debug, Test, fmt::format("   {:<30} : {}", label, value));
}

void logTestSettings(const KvTestExecutionParameters& parameters)
{
    const auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    KV_LOG(Debug, Test, "Test Dialog settings:");
    logSetting("Test type", enumText(parameters.m_test_type));
    logSetting("Show progress bar", flag(parameters.m_show_progress_bar));
    logSetting("Loop Mode", flag(parameters.m_loop_mode));
    logSetting("Show interaction window", flag(parameters.m_show_interaction_window));
    logSetting("Show debug error text", flag(parameters.m_show_debug_error_text));
    logSetting("Restrict max cores", flag(parameters.m_restrict_max_cores));
    logSetting("Num max cores", std::to_string(parameters.m_num_max_cores));
    logSetting("Use busy threads", flag(parameters.m_use_busy_threads));
    logSetting("Num busy threads", std::to_string(parameters.m_num_busy_threads));
    logSetting("Watchdog enabled", flag(parameters.m_watchdog_enabled));
    KV_LOG(Debug, Test, "   Test cases:");
    for (const TestCasesId id : parameters.m_test_cases)
        KV_LOG(Debug, Test, "      " << enumText(id));
    KV_LOG(Debug, Test, "   Test audio sets:");
    for (const auto& data_set : parameters.m_test_data)
        KV_LOG(Debug, Test, "      " << dataSetName(data_set));
}
} // namespace

bool KvSelfTestAccess::isTestRunning()
{
    return testManager().isTestRunning();
}

bool KvSelfTestAccess::isErrorHandlingTestRunning()
{
    return testManager().isErrorHandlingTestRunning();
}

std::vector<std::string> KvSelfTestAccess::testCaseNames()
{
    std::vector<std::string> names;
    // Row and id are the same number here, and startTest casts a row straight back to an id. Names
    // must therefore not be sorted or filtered on one side only.
    for (int id = 0; id < NumTestCaseRows; ++id)
        names.push_back(enumText(static_cast<TestCasesId>(id)));
    return names;
}

std::vector<std::string> KvSelfTestAccess::testDataSetNames()
{
    std::vector<std::string> names;
    for (const auto& data_set : TestData::AllTracks)
        names.push_back(dataSetName(data_set));
    return names;
}

void KvSelfTestAccess::startTest(const Run& run)
{
    // The command-line flag keeps its default of false, so a run started here ends with a message
    // box and not with a shut-down.
    auto parameters = std::make_shared<KvTestExecutionParameters>(testType(run.program));
    // Rows are read only for this program; for the suites the case list stays empty and any rows
    // passed are ignored. A bad row throws before anything is posted, so no run starts.
    if (run.program == Program::TestCases)
        for (const int row : run.case_rows)
            parameters->m_test_cases.push_back(
                static_cast<TestCasesId>(checkedRow(row, NumTestCaseRows, "test cases")));

    parameters->m_loop_mode = run.loop_mode;
    parameters->m_show_progress_bar = run.show_progress_bar;
    parameters->m_show_interaction_window = run.show_interaction_window;
    parameters->m_show_debug_error_text = run.show_debug_error_text;
    parameters->m_restrict_max_cores = run.restrict_max_cores;
    parameters->m_num_max_cores = run.num_max_cores;
    parameters->m_use_busy_threads = run.use_busy_threads;
    parameters->m_num_busy_threads = run.num_busy_threads;
    // The dialog's runs are watched by the user.
    parameters->m_watchdog_enabled = false;
    parameters->m_debug_break = run.debug_break;

    // The constructor has already put in a default track. Without clearing, it would be tested in
    // addition to the chosen sets; with no rows chosen the list stays empty.
    parameters->m_test_data.clear();
    for (const int row : run.data_set_rows)
        parameters->m_test_data.push_back(
            TestData::AllTracks[checkedRow(row, TestData::AllTracks.size(), "test data")]);

    // Logging has to come before the post, which moves the pointer away and leaves it null.
    logTestSettings(*parameters);
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new MessageRunTest(KV::Messaging::KvMessagePayloadStartTest(std::move(parameters))));
}
} // namespace KV::Test::AutomatedTest
