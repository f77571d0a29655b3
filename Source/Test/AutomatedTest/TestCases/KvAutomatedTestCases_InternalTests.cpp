/*
 * Puts load on the project-data lock and on the state machine from inside the process. The lock
 * test goes through a table of thread mixes: a shared stress tester starts the threads, the test
 * sleeps while they compete, then stops them and judges the tester's counters. A separate thread
 * moves the status line meanwhile. The event test mixes asynchronous posts with posts it waits
 * for, and at the end checks the state that was reached.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_InternalTests.h"

#include "Components/ProjectHandling/Lock/test/KvDataLockStressTester.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/Utilities/KvTestVerify.h"

#include <cstdint>
#include <thread>

namespace KV::Test::AutomatedTest
{
namespace
{
using EventId = StateMachineClient::EventId;
using KvEventNewProject = KV::StateMachine::KvEvent<EventId::NewProject>;
using KvEventClearGroove = KV::StateMachine::KvEvent<EventId::ClearGroove>;
using KV::StateMachine::KvEventAddTracks;
using KV::StateMachine::KvEventGenerateGroove;
using KV::StateMachine::KvPoster;
} // namespace

// The numbers follow the field order of LockTestRow: readers with try, readers without, writers
// with try, writers without. Rows with readers total 80 of them and rows with writers total 40, so
// the rows differ in kind of access and not in load; the last three run 120 threads together. A
// new row has to raise the array size here and in the header.
const std::array<KvAutomatedTestCases_InternalTests::LockTestRow, 9> KvAutomatedTestCases_InternalTests::LockTestRows = {{
    {"write access, no try", 0, 0, 0, 40},
    {"write access, try and no try", 0, 0, 20, 20},
    {"write access, try only", 0, 0, 40, 0},
    {"read access, no try", 0, 80, 0, 0},
    {"read access, try and no try", 40, 40, 0, 0},
    {"read access, try only", 80, 0, 0, 0},
    {"read and write access, no try", 0, 80, 0, 40},
    {"read and write access, try and no try", 40, 40, 20, 20},
    {"read and write access, try only", 80, 0, 40, 0},
}};

KvAutomatedTestCases_InternalTests::KvAutomatedTestCases_InternalTests()
    : KvAutomatedTestCasesBase(TestCasesId::Internal)
{
}

void KvAutomatedTestCases_InternalTests::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    for (const auto& data : parameters->m_test_data)
        testProjectDataLock(data);
}

// The data set is unused, so run repeats the same lock test once per set. Nine rows of three
// seconds make that at least 27 seconds a set.
void KvAutomatedTestCases_InternalTests::testProjectDataLock(KV::Test::Util::KvTestingDataFiles /*data*/)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);

    // One tester serves all rows and its counters keep adding up, which is why the turn counts of
    // the previous row are kept beside it.
    KV::Test::KvDataLockStressTester tester;
    std::int64_t read_turns = 0;
    std::int64_t write_turns = 0;
    for (const auto& row : LockTestRows)
    {
        KvAutomatedTestStatusLineHandler::setAdditionalText(row.text);
        // The first flag separates threads that try for the lock from those that wait for it,
        // matching the try and blocking columns of the row.
        tester.createReaderThreads(row.readers_try, true, false);
        tester.createReaderThreads(row.readers_blocking, false, false);
        tester.createWriterThreads(row.writers_try, true, false);
        tester.createWriterThreads(row.writers_blocking, false, false);
        launchProgressThread();
        std::this_thread::sleep_for(LockTestRowDuration);
        // The timeout bounds the wait, so a thread stuck on the lock shows up as false here and
        // does not hang the suite.
        const bool all_ended = tester.stopAndWaitForThreads(
            std::chrono::milliseconds(KvAutomatedTestHelper::DefaultTimeoutMs));
        KV_LOG(Debug, Test, "Lock test row '" << row.text << "' : " << tester.getReadTurnCount() - read_turns
                                              << " read turns, " << tester.getWriteTurnCount() - write_turns
                                              << " write turns, " << tester.getAssertionFailureCount()
                                              << " failed checks in all");
        // The new baseline for the next row: with totals of 500 and then 800 turns, the second row
        // logs 300.
        read_turns = tester.getReadTurnCount();
        write_turns = tester.getWriteTurnCount();
        // The tester's checks fail on its own threads, where no failure reaches
        // this suite: they are counted there and judged here.
        KV::Test::Util::KvTestVerify::verify(all_ended);
        // This count is a running total as well, and zero is demanded after each row, so a failure
        // is noticed in the row where it first appears.
        KV::Test::Util::KvTestVerify::verify(tester.getAssertionFailureCount() == 0);
    }
}

void KvAutomatedTestCases_InternalTests::launchProgressThread()
{
    // The lambda captures nothing, so the thread does not depend on the test object's lifetime.
    // Nothing joins it; the row is timed by the caller's own sleep.
    juce::Thread::launch([] {
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [] {
                KvAutomatedTestStatusLineHandler::resetProgress();
                const auto row_ms = static_cast<int>(LockTestRowDuration.count());
                // Progress counts sleeps and does not read a clock: 3000 ms in steps of 100 gives
                // 30 passes. The value is set after the sleep but from the time before it, so it
                // runs from 0 up to about 96.7 percent.
                for (int elapsed = 0; elapsed < row_ms; elapsed += 100)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    KvAutomatedTestStatusLineHandler::setProgress(
                        static_cast<float>(elapsed) / static_cast<float>(row_ms) * 100.0f);
                }
                KvAutomatedTestStatusLineHandler::stopProgress();
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
    });
}

void KvAutomatedTestCases_InternalTests::testStateMachineEventGatekeeper(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    using Source = KvEventGenerateGroove::SourceOfGenerateGroove;

    // The bursts share one pattern: events posted without waiting pile up, and a final NewProject
    // that is waited for closes the burst before the next one begins.
    KvPoster::postEventAsync<KvEventNewProject>();
    KvPoster::postEventAsync<KvEventNewProject>();
    m_helper->postEventAndWait<KvEventNewProject>();

    // The new projects are posted right behind the added tracks, without waiting for the adding to
    // finish.
    KvPoster::postEventAsync<KvEventAddTracks>(data.getFiles(), -1, -1);
    KvPoster::postEventAsync<KvEventNewProject>();
    KvPoster::postEventAsync<KvEventNewProject>();
    m_helper->postEventAndWait<KvEventNewProject>();

    for (int i = 0; i < 10; ++i)
        KvPoster::postEventAsync<KvEventNewProject>();
    m_helper->postEventAndWait<KvEventNewProject>();

    KvPoster::postEventAsync<KvEventAddTracks>(data.getFiles(), -1, -1);
    // Groove generation is requested straight after the tracks, so it may arrive while they are
    // still being added.
    KvPoster::postEventAsync<KvEventGenerateGroove>(Source::UserInitiated);
    m_helper->postEventAndWait<KvEventNewProject>();

    KvPoster::postEventAsync<KvEventAddTracks>(data.getFiles(), -1, -1);
    m_helper->postEventAndWait<KvEventGenerateGroove>(Source::UserInitiated);
    // Unlike the other bursts, this one leaves a second between the groove event and ClearGroove,
    // so the two do not arrive back to back.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    KvPoster::postEventAsync<KvEventClearGroove>();
    m_helper->postEventAndWait<KvEventNewProject>();

    // Waits for the state with a timeout, since the application may still be settling after the
    // last event.
    KV::Test::Util::KvTestVerify::verify(
        m_helper->waitForState(StateMachineClient::StateId::DiscLayout, KvAutomatedTestHelper::DefaultTimeoutMs, 10));
}
} // namespace KV::Test::AutomatedTest
