#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;

void KvTestCommandAddSide::execute()
{
    helper->postEventAndWait<KV::StateMachine::KvEvent<StateMachineClient::EventId::AddSide>>();
    KvTestVerify::verify(helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));
    // A forced failure may rightly leave the project as it was.
    if (!helper->isSkipResultChecks())
        KvTestVerify::verify(!helper->isProjectSaved());
}
} // namespace KV::Test::AutomatedTest
