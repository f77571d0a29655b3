/*
 * Replaces the current project with an empty one and checks the outcome. It first waits for idle,
 * then posts the event or runs the user command, and both ways end in the same idle wait and state
 * check. The checks on the project itself follow only when a fresh project is to be expected.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Test/Mockups/KvUserInteractionMock.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

void KvTestCommandNewProject::execute(InvocationPolicy policy)
{
    constexpr int timeout = KvAutomatedTestHelper::DefaultTimeoutMs;
    const auto answer = [this] { return helper->getTestManager()->getUserInteractionMock()->getUserResponse(); };
    KvTestVerify::verify(helper->waitUntilIdle(timeout));
    if (policy == InvocationPolicy::Direct)
    {
        helper->postEventAndWait<KV::StateMachine::KvEvent<EventId::NewProject>>();
    }
    else
    {
        // Read before the command is issued, so an entry that is over before the first poll still
        // counts.
        const int entries_before = KvAutomatedTestHelper::getStateEntryCount(StateId::ProjectProcessing);
        helper->executeCommand(KV::UI::KvCommandIdentifier::ProjectNew);
        // The command only queued the user command: let it run and post
        // what it posts before looking at the state.
        helper->waitForPendingMessages();
        if (answer() != KV::UI::KvUserResponse::Cancel)
            KvTestVerify::verify(helper->waitForStateEntered(StateId::ProjectProcessing, entries_before, timeout, 10));
        KvTestVerify::verify(helper->waitForNoPendingEvents(timeout));
    }
    KvTestVerify::verify(helper->waitUntilIdle(timeout));
    KvTestVerify::verify(KvAutomatedTestHelper::getStateId() == StateId::DiscLayout);
    // The mock's answer counts under either policy: with Cancel set, the file, side and saved
    // checks are left out for Direct too.
    if (answer() == KV::UI::KvUserResponse::Cancel || helper->isSkipResultChecks())
        return;
    KvTestVerify::verify(helper->getNumFilesOfAllSides() == 0);
    KvTestVerify::verify(helper->getNumSides() == 1);
    // A new empty project counts as saved.
    KvTestVerify::verify(helper->isProjectSaved());
}
} // namespace KV::Test::AutomatedTest
