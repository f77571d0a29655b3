#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Test/AutomatedTest/TestCases/KvTestCasesId.h"
#include "Test/TestData/KvTestData.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Test::AutomatedTest
{
#define KV_TEST_TYPE_LIST(X) X(Unknown, 0) X(FunctionalityTest, 1) X(AllTests, 2) X(CustomTest, 3)
KV_ENUM_CLASS(TestType, std::int32_t, KV_TEST_TYPE_LIST)
#undef KV_TEST_TYPE_LIST

class KvAutomatedTestCasesBase;

// What one self-test run does and under which conditions. Made by whoever
// starts the run, then shared read-only by the run (only the runner adds the
// case objects before the first case runs).
class KvTestExecutionParameters
{
public:
    explicit KvTestExecutionParameters(TestType test_type)
        : m_test_type(test_type), m_test_data{TestData::AudioFiles48_24_wav_LongTrack}
    {
    }

    TestType m_test_type;
    bool m_command_line = false;
    bool m_loop_mode = false;
    bool m_show_interaction_window = false;
    bool m_show_debug_error_text = true;
    bool m_restrict_max_cores = false;
    int m_num_max_cores = 0;
    bool m_use_busy_threads = false;
    int m_num_busy_threads = 0;
    bool m_watchdog_enabled = true;
    bool m_show_progress_bar = true;
    bool m_debug_break = true;
    std::vector<TestCasesId> m_test_cases;
    std::vector<std::shared_ptr<KvAutomatedTestCasesBase>> m_test_case_objects;
    std::vector<KV::Test::Util::KvTestingDataFiles> m_test_data;
};
} // namespace KV::Test::AutomatedTest
