#pragma once

#include "Test/AutomatedTest/KvTestExecutionParameters.h"

#include <memory>
#include <optional>
#include <vector>

namespace KV::Test
{
class KvITestManager;
}

namespace KV::Test::AutomatedTest
{
class KvAutomatedTestCaseExecutor;
class KvAutomatedTestCaseRegistry;
class KvAutomatedTestHelper;

// Carries out one self-test run on the calling thread: prepares the
// application (test flags, watchdog, test data, processor restriction, busy
// threads, fail action), builds the registry of test cases, runs the cases
// of the run's type pass after pass, logs and times each case and the suite,
// and puts the application back. A failure leaves runTests as an exception;
// the flags, the processor restriction, the busy threads and the status line
// are put back on that path too.
class KvAutomatedTestRunner
{
public:
    using CaseList = std::vector<std::shared_ptr<KvAutomatedTestCasesBase>>;

    KvAutomatedTestRunner();
    ~KvAutomatedTestRunner();

    KvAutomatedTestRunner(const KvAutomatedTestRunner&) = delete;
    KvAutomatedTestRunner& operator=(const KvAutomatedTestRunner&) = delete;

    void runTests(std::shared_ptr<KvTestExecutionParameters> parameters);

    // The cases a run of these parameters runs, in order: the suite of the
    // type, or for CustomTest the listed ones (an identifier without a
    // registered class is logged and left out).
    static CaseList selectTestCases(const KvAutomatedTestCaseRegistry& registry,
                                    const KvTestExecutionParameters& parameters);

private:
    void setUpTestRun();
    // Returns the number of cases run.
    int runPasses();
    void tearDownTestRun();
    // The part of the teardown done on every path, failures included.
    void restoreApplication();
    void beforeTestCommand() {}
    void afterTestCommand() {}

    std::shared_ptr<KvAutomatedTestCaseExecutor> m_executor;
    KV::Test::KvITestManager* m_test_manager = nullptr;
    std::shared_ptr<KvTestExecutionParameters> m_parameters;
    std::shared_ptr<KvAutomatedTestHelper> m_helper;
    // Value of configuration item 24 before the run, written back at its end.
    std::optional<bool> m_previous_debug_error_text;
    bool m_progress_bar_hidden = false;
    bool m_restored = false;
};
} // namespace KV::Test::AutomatedTest
