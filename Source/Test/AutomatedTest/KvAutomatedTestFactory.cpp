/*
 * Creates the shared helper and executor together and drops its own references in reverse order; a
 * caller that kept a pointer keeps that object alive.
 */
#include "Test/AutomatedTest/KvAutomatedTestFactory.h"

#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"

namespace KV::Test::AutomatedTest
{
KvAutomatedTestFactory::KvAutomatedTestFactory()
    : m_test_helper(std::make_shared<KvAutomatedTestHelper>()),
      m_test_case_executor(std::make_shared<KvAutomatedTestCaseExecutor>())
{
}

KvAutomatedTestFactory::~KvAutomatedTestFactory()
{
    m_test_case_executor.reset();
    m_test_helper.reset();
}
} // namespace KV::Test::AutomatedTest
