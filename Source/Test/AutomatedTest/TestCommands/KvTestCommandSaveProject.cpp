#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"

#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;
using StateMachineClient::EventId;

void KvTestCommandSaveProject::execute(const juce::File& file, InvocationPolicy policy)
{
    constexpr int timeout = KvAutomatedTestHelper::DefaultTimeoutMs;
    const juce::File target = file.getFullPathName().isNotEmpty() ? file : helper->getTestProjectFile();
    // Saving has no user-command way: both policies post the event.
    const int entries_before = KvAutomatedTestHelper::getStateEntryCount(StateMachineClient::StateId::ProjectProcessing);
    const int send_id = helper->postEvent<KV::StateMachine::KvEventProjectProcessing<EventId::SaveProject>>(
        target, KV::Threading::SynchronizationId::SaveProject);
    if (policy == InvocationPolicy::Direct)
    {
        helper->waitForEventProcessed(send_id);
    }
    else
    {
        // The last event may still be the finish of an earlier processing:
        // wait for this save's own processing first.
        KvTestVerify::verify(helper->waitForStateEntered(StateMachineClient::StateId::ProjectProcessing,
                                                         entries_before, timeout, 10));
        KvTestVerify::verify(helper->waitForEvent(EventId::ProjectProcessingDidFinish, timeout, 10));
    }
    KvTestVerify::verify(helper->waitUntilIdle(timeout));
    // A save that failed by force rightly leaves the project unsaved.
    if (!helper->isSkipResultChecks())
        KvTestVerify::verify(helper->isProjectSaved());
}
} // namespace KV::Test::AutomatedTest
