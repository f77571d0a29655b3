#include "Test/AutomatedTest/TestCommands/KvTestCommandClearGroove.h"

#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Test::AutomatedTest
{
void KvTestCommandClearGroove::execute()
{
    using StateMachineClient::StateId;
    constexpr int timeout = KvAutomatedTestHelper::DefaultTimeoutMs;
    KV_ASSERT(!"Command is not allowed to be used any more.");
    // The user command only gets queued: DiscLayout seen right after it is
    // the state before it. Clearing passes through GrooveProcessing.
    const int entries_before = KvAutomatedTestHelper::getStateEntryCount(StateId::GrooveProcessing);
    helper->executeCommand(KV::UI::KvCommandIdentifier::ProjectClear);
    KV::Test::Util::KvTestVerify::verify(
        helper->waitForStateEntered(StateId::GrooveProcessing, entries_before, timeout, 10));
    KV::Test::Util::KvTestVerify::verify(helper->waitForState(StateId::DiscLayout, timeout, 10));
}
} // namespace KV::Test::AutomatedTest
