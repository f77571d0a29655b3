#pragma once

#include "Test/AutomatedTest/TestCases/KvTestCasesId.h"
#include "Utilities/KvSourceLocationInfo.h"

#include <exception>
#include <memory>
#include <string>

namespace KV::Test
{
class KvITestManager;
}

namespace KV::Test::AutomatedTest
{
class KvAutomatedTestCaseExecutor;
class KvAutomatedTestHelper;
class KvTestExecutionParameters;

// The base of every test-case class: its identity, the shared executor,
// helper and test manager, and the frame around each test method (see
// TestPrePostSteps): the outermost method starts on a new empty project with
// the mock answering No, every method ends on a new empty project.
//
//   void KvAutomatedTestCases_X::testSomething(KV::Test::Util::KvTestingDataFiles data)
//   {
//       TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
//       m_executor->runTest<KvTestCommandAddFiles>(data.getFiles());
//       ...
//   }
class KvAutomatedTestCasesBase
{
public:
    explicit KvAutomatedTestCasesBase(TestCasesId id);
    virtual ~KvAutomatedTestCasesBase();

    KvAutomatedTestCasesBase(const KvAutomatedTestCasesBase&) = delete;
    KvAutomatedTestCasesBase& operator=(const KvAutomatedTestCasesBase&) = delete;

    void setTestCasesName(const std::string& name) { m_test_cases_name = name; }
    std::string getTestCasesName() const { return m_test_cases_name; }
    // Asserts that the id is not Unknown.
    TestCasesId getTestCasesId();

    virtual void initTest(const KvSourceLocationInfo& test);
    virtual void deInitTest(const KvSourceLocationInfo& test);
    virtual void run(std::shared_ptr<KvTestExecutionParameters> parameters) = 0;

    // A failure of the step after a test method, which runs in a destructor
    // and may not throw there: kept (the first one) until the runner asks.
    void setPendingFailure(std::exception_ptr failure);
    bool hasPendingFailure() const { return m_pending_failure != nullptr; }
    std::exception_ptr takePendingFailure();
    // Throws the kept failure, if any (and forgets it).
    void rethrowPendingFailure();

    // How many test methods are open now (self-test thread only).
    static int getNestedTestCount() { return m_nested_test_count; }

protected:
    std::shared_ptr<KvAutomatedTestCaseExecutor> m_executor;
    std::shared_ptr<KvAutomatedTestHelper> m_helper;
    KV::Test::KvITestManager* m_test_manager = nullptr;
    TestCasesId m_test_case_id;
    std::string m_test_cases_name;

private:
    std::exception_ptr m_pending_failure;

    static inline int m_nested_test_count = 0;
};
} // namespace KV::Test::AutomatedTest
