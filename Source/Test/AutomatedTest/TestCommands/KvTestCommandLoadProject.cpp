/*
 * Loads a project file along one of two paths that meet in the same closing waits. Direct posts
 * the load event with the file in it; any other policy hands the file to the interaction mock and
 * runs the open command, whose question the mock answers.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandLoadProject.h"

#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Test/Mockups/KvUserInteractionMock.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

void KvTestCommandLoadProject::execute(const juce::File& file, InvocationPolicy policy)
{
    constexpr int timeout = KvAutomatedTestHelper::DefaultTimeoutMs;
    if (policy == InvocationPolicy::Direct)
    {
        helper->postEventAndWait<KV::StateMachine::KvEventProjectProcessing<EventId::LoadProject>>(
            file, KV::Threading::SynchronizationId::LoadProject);
    }
    else
    {
        auto* mock = helper->getTestManager()->getUserInteractionMock();
        // An empty path leaves the mock's file as an earlier caller set it.
        if (file.getFullPathName().isNotEmpty())
            mock->setOpenProjectFile(file);
        // Loading may pass through ProjectProcessing faster than a poll:
        // count the entries instead of looking at the state.
        const int entries_before = KvAutomatedTestHelper::getStateEntryCount(StateId::ProjectProcessing);
        helper->executeCommand(KV::UI::KvCommandIdentifier::ProjectOpen);
        // A cancelled open question starts no load, so waiting for an entry would only run into
        // the timeout.
        if (mock->getUserResponse() != KV::UI::KvUserResponse::Cancel)
            KvTestVerify::verify(helper->waitForStateEntered(StateId::ProjectProcessing, entries_before, timeout, 10));
    }
    KvTestVerify::verify(helper->waitUntilIdle(timeout));
    helper->waitForPendingMessages();
}
} // namespace KV::Test::AutomatedTest
