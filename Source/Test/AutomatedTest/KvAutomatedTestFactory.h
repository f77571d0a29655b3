#pragma once

#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"

namespace KV::Test::AutomatedTest
{
// Component 15: makes the test helper, then the executor, and hands out the
// same two for the life of the application.
class KvAutomatedTestFactory : public KvIAutomatedTestFactory
{
public:
    KvAutomatedTestFactory();
    ~KvAutomatedTestFactory() override;

    std::shared_ptr<KvAutomatedTestHelper> getTestHelper() override { return m_test_helper; }
    std::shared_ptr<KvAutomatedTestCaseExecutor> getTestCaseExecutor() override { return m_test_case_executor; }

private:
    std::shared_ptr<KvAutomatedTestHelper> m_test_helper;
    std::shared_ptr<KvAutomatedTestCaseExecutor> m_test_case_executor;
};
} // namespace KV::Test::AutomatedTest
