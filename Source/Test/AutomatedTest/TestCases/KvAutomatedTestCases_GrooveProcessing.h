#pragma once

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/TestData/KvTestingDataFiles.h"

#include <array>
#include <chrono>

namespace KV::Test::AutomatedTest
{
// One course per data set: the set's files into a new project, a groove run
// started and cancelled, a full groove run, a walk of the analysis display
// through every view and scope option, and a save. What varies is the input
// (sample rate, depth, format); the commands check as they go.
class KvAutomatedTestCases_GrooveProcessing : public KvAutomatedTestCasesBase
{
public:
    // The user commands of the display walk, in order.
    static const std::array<KV::UI::KvCommandIdentifier, 15> DisplayWalk;
    static constexpr std::chrono::milliseconds DisplayWalkPause{1000};

    KvAutomatedTestCases_GrooveProcessing();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    void testGrooveGeneration(KV::Test::Util::KvTestingDataFiles data);
};
} // namespace KV::Test::AutomatedTest
