#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

namespace KV::Test::AutomatedTest
{
// The settings area: no test methods yet, so a run of it changes nothing.
class KvAutomatedTestCases_Settings : public KvAutomatedTestCasesBase
{
public:
    KvAutomatedTestCases_Settings();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;
};
} // namespace KV::Test::AutomatedTest
