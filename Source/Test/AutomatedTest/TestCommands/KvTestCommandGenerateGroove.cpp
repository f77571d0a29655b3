/*
 * Posts the generate event as a user-initiated one, then waits for the state machine to be in
 * DiscLayout before looking at the project's saved flag.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"

#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;

void KvTestCommandGenerateGroove::execute()
{
    using KV::StateMachine::KvEventGenerateGroove;
    helper->postEventAndWait<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
    // Polling starts only after the event was waited for: DiscLayout may also be the state before
    // it, and would pass for the finished run.
    KvTestVerify::verify(helper->waitForState(StateMachineClient::StateId::DiscLayout,
                                              KvAutomatedTestHelper::DefaultTimeoutMs, 10));
    // A forced failure may rightly leave the project as it was.
    if (!helper->isSkipResultChecks())
        KvTestVerify::verify(!helper->isProjectSaved());
}
} // namespace KV::Test::AutomatedTest
