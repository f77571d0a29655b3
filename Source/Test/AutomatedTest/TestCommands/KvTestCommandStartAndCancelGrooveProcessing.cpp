/*
 * Starts groove processing through the user command and asks the thread pool to stop its jobs.
 * Control goes from the state machine's entry into GrooveProcessing, to the appearance of that job
 * group in the pool, to the stop request, and ends once the application is idle.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandStartAndCancelGrooveProcessing.h"

#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;
using StateMachineClient::StateId;

void KvTestCommandStartAndCancelGrooveProcessing::execute()
{
    constexpr int timeout = KvAutomatedTestHelper::DefaultTimeoutMs;
    using KV::ThreadPool::KvJobGroupId;
    // Taken before the command, so that this run's entry into the state can be told from earlier
    // ones.
    const int entries_before = KvAutomatedTestHelper::getStateEntryCount(StateId::GrooveProcessing);
    helper->executeCommand(KV::UI::KvCommandIdentifier::ProjectGenerate);
    KvTestVerify::verify(helper->waitForStateEntered(StateId::GrooveProcessing, entries_before, timeout, 10));
    // A stop that reaches the pool before the groove jobs exist stops
    // nothing: wait until they run (or the processing is already over).
    auto* pool = helper->getThreadPool();
    KvTestVerify::verify(helper->waitWhile(timeout, 10, [pool] {
        return !pool->hasJobGroup(KvJobGroupId::GrooveProcessing) &&
               KvAutomatedTestHelper::getStateId() == StateId::GrooveProcessing;
    }));
    if (pool->hasJobGroup(KvJobGroupId::GrooveProcessing))
        KV_LOG(Debug, Test, "Cancelling the running groove processing");
    else
        KV_LOG(Debug, Test, "The groove processing ended before it could be cancelled");
    // Sent in both cases: the jobs may end at any moment after the check above, which only picks
    // the log text.
    KV::ThreadPool::stopAllJobsOfGroup(KvJobGroupId::GrooveProcessing, KV_SOURCE_LOCATION);
    KvTestVerify::verify(helper->waitUntilIdle(timeout));
}
} // namespace KV::Test::AutomatedTest
