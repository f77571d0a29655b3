#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSides.h"

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;

void KvTestCommandAddSides::execute()
{
    // As many requests as sides are allowed, whatever the project has: the
    // handler adds a side only below the maximum.
    const int requests = helper->getMaxNumSides();
    for (int request = 0; request < requests; ++request)
    {
        helper->postEventAndWait<KV::StateMachine::KvEvent<StateMachineClient::EventId::AddSide>>();
        KvTestVerify::verify(helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));
    }
    KvTestVerify::verify(!helper->isProjectSaved());
}
} // namespace KV::Test::AutomatedTest
