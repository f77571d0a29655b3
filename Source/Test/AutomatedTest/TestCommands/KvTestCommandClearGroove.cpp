#include "Test/AutomatedTest/TestCommands/KvTestCommandClearGroove.h"

#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Test::AutomatedTest
{
void KvTestCommandClearGroove::execute()
{
    KV_ASSERT(!"Command is not allowed to be used any more.");
    helper->executeCommand(KV::UI::KvCommandIdentifier::ProjectClear);
    KV::Test::Util::KvTestVerify::verify(helper->waitForState(StateMachineClient::StateId::DiscLayout,
                                                              KvAutomatedTestHelper::DefaultTimeoutMs, 10));
}
} // namespace KV::Test::AutomatedTest
