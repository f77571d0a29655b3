/*
 * Passes the Settings id to the base class; run leaves its parameter unnamed and returns at once.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Settings.h"

namespace KV::Test::AutomatedTest
{
KvAutomatedTestCases_Settings::KvAutomatedTestCases_Settings() : KvAutomatedTestCasesBase(TestCasesId::Settings)
{
}

void KvAutomatedTestCases_Settings::run(std::shared_ptr<KvTestExecutionParameters>)
{
}
} // namespace KV::Test::AutomatedTest
