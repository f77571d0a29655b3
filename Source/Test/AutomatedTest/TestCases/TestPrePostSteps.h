#pragma once

#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/RaiiBase.h"

namespace KV::Test::AutomatedTest
{
class KvAutomatedTestCasesBase;

// The first statement of every test method: runs the case's initTest now and
// its deInitTest when the method is left, normally or by an exception. A
// failure of deInitTest is logged and kept in the case object for the runner;
// it never leaves the destructor.
class TestPrePostSteps : public Orlisk::Lib::Util::RaiiBase
{
public:
    TestPrePostSteps(KvAutomatedTestCasesBase* testCases, KvSourceLocationInfo test);
    ~TestPrePostSteps() override;

    TestPrePostSteps(const TestPrePostSteps&) = delete;
    TestPrePostSteps& operator=(const TestPrePostSteps&) = delete;

private:
    KvAutomatedTestCasesBase* m_test_cases;
    KvSourceLocationInfo m_test;
};
} // namespace KV::Test::AutomatedTest
