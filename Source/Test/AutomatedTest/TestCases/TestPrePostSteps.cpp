/*
 * Brackets a test method with its case's set-up and clean-up through object lifetime, holding the
 * case by plain pointer, so the case must outlive the object.
 */
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"

#include "Logging/KvLog.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

#include <exception>
#include <utility>

namespace KV::Test::AutomatedTest
{
TestPrePostSteps::TestPrePostSteps(KvAutomatedTestCasesBase* testCases, KvSourceLocationInfo test)
    : m_test_cases(testCases), m_test(std::move(test))
{
    // If this throws, the object was never built, so the destructor and its deInitTest do not run.
    m_test_cases->initTest(m_test);
}

TestPrePostSteps::~TestPrePostSteps()
{
    try
    {
        m_test_cases->deInitTest(m_test);
    }
    catch (...)
    {
        // No exception may leave a destructor: the runner raises it later.
        KV_LOG(Error, Test, "The step after the test failed: " << m_test.m_function);
        m_test_cases->setPendingFailure(std::current_exception());
    }
}
} // namespace KV::Test::AutomatedTest
