#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/TestData/KvTestingDataFiles.h"

namespace KV::Test::AutomatedTest
{
// Short groove-processing scenarios, each named after the problem it
// provokes. run replays triggerWaveformProblem for each data set;
// triggerDeadlock is there to be called on purpose.
class KvAutomatedTestCases_Custom : public KvAutomatedTestCasesBase
{
public:
    KvAutomatedTestCases_Custom();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    // A groove run cancelled as soon as it began, then a full one.
    void triggerWaveformProblem(KV::Test::Util::KvTestingDataFiles data);
    // Saving right after a groove run.
    void triggerDeadlock(KV::Test::Util::KvTestingDataFiles data);
};
} // namespace KV::Test::AutomatedTest
