#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/TestData/KvTestingDataFiles.h"

#include <array>
#include <chrono>

namespace KV::Test::AutomatedTest
{
// The machinery no user action reaches directly: the project-data lock under
// heavy contention, and the state machine's gatekeeper under bursts of events
// the current state does not accept.
class KvAutomatedTestCases_InternalTests : public KvAutomatedTestCasesBase
{
public:
    // One row of the lock test: the status text and the threads it starts.
    struct LockTestRow
    {
        const char* text;
        int readers_try;
        int readers_blocking;
        int writers_try;
        int writers_blocking;
    };
    static const std::array<LockTestRow, 9> LockTestRows;
    static constexpr std::chrono::milliseconds LockTestRowDuration{3000};

    KvAutomatedTestCases_InternalTests();

    // The lock test for each data set.
    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    // Each row runs its threads for three seconds; a failed check of the
    // stress tester, or a thread that does not end, fails the test.
    void testProjectDataLock(KV::Test::Util::KvTestingDataFiles data);
    // Passes when every burst has been processed and the state machine is
    // back in DiscLayout. Not part of run.
    void testStateMachineEventGatekeeper(KV::Test::Util::KvTestingDataFiles data);

private:
    // The status line's progress over one row, on a thread of its own.
    static void launchProgressThread();
};
} // namespace KV::Test::AutomatedTest
