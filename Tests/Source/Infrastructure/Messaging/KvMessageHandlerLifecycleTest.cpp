/*
 * Takes the message handler down and up again under a live test environment and checks what a
 * send, or a run level it does not know, leads to. Failed checks are recorded and counted, and
 * each one that is meant to happen is announced by an expectation object whose scope covers the
 * call that causes it. Handler and run level are shared by the process, so the first test puts
 * both back before its environment is destroyed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using namespace KV::Messaging;
using MessageA = KvMessage<KvMessageId::UnitTestId1, KvMessageEmptyPayload>;

// Sending while the handler is down: before start-up it raises the
// not-initialised error, after shut-down it reports and drops the message.
TEST(KvMessageHandlerLifecycleTest, SendingWhileDownDependsOnTheRunLevel)
{
    // Held in an optional so that the test can destroy it at a chosen point, while the last
    // expectation is still in scope.
    std::optional<KV::Test::KvMessagingTestEnvironment> environment(std::in_place);
    // Fetched while the environment is up, because the handler has to be given this same loop when
    // it is started again below.
    auto* message_loop = InterfaceManager().getInterface<KvMessageHandlerInterfaceBase>();
    {
        KV::Test::KvFailedCheckRecorder checks;
        {
            const KV::Test::KvExpectedFailedChecks expected("m_callbacks->isEmpty()");
            // The error handler's receiver is still registered.
            KvMessageHandler::deinitialize();
        }
        EXPECT_EQ(checks.count("m_callbacks->isEmpty()"), 1);

        {
            // Nothing in the program goes back to the level before start-up:
            // the setter reports it, and sets it.
            const KV::Test::KvExpectedFailedChecks expected("Unknown Interfaceable state");
            KV::Main::KvApplicationState::setRunLevel(Interfaceable::RunLevel::NotInitialized);
        }
        // Stays 0 if nothing is thrown, so a send that returns normally fails the comparison too.
        int code = 0;
        try
        {
            MessageA message;
            KvMessageHandler::postMessageSync(&message);
        }
        catch (const KV::ErrorHandling::KvError& error)
        {
            code = error.getErrorCode();
        }
        EXPECT_EQ(code, KV::ErrorHandling::ErrorCode::Internal::Uninitialized);

        KV::Main::KvApplicationState::setRunLevel(Interfaceable::RunLevel::Shutdown);
        {
            const KV::Test::KvExpectedFailedChecks expected("MessageHandler not initialized");
            MessageA late;
            EXPECT_EQ(KvMessageHandler::postMessageSync(&late), -1);
            // Even the asynchronous call gives -1 here and not a send id. Each of the two sends
            // fails the check once, which makes the count of 2 below.
            EXPECT_EQ(KvMessageHandler::postMessageAsync(new MessageA()), -1) << "shut down: sent sync, not delivered";
        }
        EXPECT_EQ(checks.count("MessageHandler not initialized"), 2);
    }
    KV::Main::KvApplicationState::setRunLevel(Interfaceable::RunLevel::Running);
    KvMessageHandler::initialize(message_loop);
    // deinitialize() dropped the error handler's registration with the rest.
    const KV::Test::KvExpectedFailedChecks expected("unregisterReceiver(object) > 0");
    // Destroyed by hand: locals go in reverse order, so at the end of the test the expectation
    // would be gone before the environment fails its check.
    environment.reset();
}

TEST(KvMessageHandlerLifecycleTest, UnknownRunLevelIsReportedAndChangesNothing)
{
    KV::Test::KvMessagingTestEnvironment environment;
    KV::Test::KvFailedCheckRecorder checks;
    {
        const KV::Test::KvExpectedFailedChecks expected("Unknown Interfaceable state");
        KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Unknown);
    }
    // Two known levels follow, and the count must still be 1, so only the unknown one was
    // reported. The handler also stays initialised through Shutdown: setting a level does not take
    // it down.
    KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Running);
    KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Shutdown);
    EXPECT_EQ(checks.count("Unknown Interfaceable state"), 1);
    EXPECT_TRUE(KvMessageHandler::isInitialized());
}
} // namespace
