/*
 * Prepares an unattended run and, if the mode asks for one, requests a self-test. The callback
 * works in two steps: the first phase only silences dialogs, and the second looks up the mode and
 * passes it to startTest(). The test itself is not run here but requested by a posted message.
 */
#include "Components/CommandLineHandler/KvCommandLineAction_Test.h"

#include "Components/CommandLineHandler/KvCommandLineNameMatch.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadStartTest.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTests.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Lifecycle
{
namespace
{
// A compile-time constant because findConfigItem() takes the item number as a template argument.
constexpr int unattended_run_item = 23;
} // namespace

KvCommandLineOptionNames KvCommandLineAction_Test::getOptionNames()
{
    return {"t", "test", "Set the test to run when started. Values are: " + joinNames(m_test_mode_names)};
}

std::function<void(const ParamType&)> KvCommandLineAction_Test::getCallback()
{
    return [this](const ParamType& value) {
        // The later state is asked first, because the first phase still counts as passed in the
        // second; the other way round, startTest() would never be reached.
        if (!isStatePassed(StartupState::CommandLineSecondPhase))
        {
            if (isStatePassed(StartupState::CommandLineFirstPhase))
            {
                // Unattended from the start: no crash box, and nothing of the
                // first start (such as the what's-new page) waits for a user.
                m_startup_handler.setSuppressDialogs(true);
                setUnattended();
            }
            return;
        }
        // The name is looked up only now, so even an unknown mode has already made the first phase
        // unattended.
        const auto mode = matchName(m_test_mode_names, value);
        if (mode)
        {
            startTest(*mode);
            return;
        }
        // The log line comes before the check, which may throw.
        reportBadValue(value, joinNames(m_test_mode_names));
        const bool found = false;
        KV_ASSERT(found && "Unknown test-mode value given.");
    };
}

void KvCommandLineAction_Test::setUnattended()
{
    // The lookup can yield null; the setting is then left out and start-up goes on.
    if (auto* unattended = KV::Config::findConfigItem<unattended_run_item>())
        unattended->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                        Orlisk::Typewrapper::ChangeSource::Setter);
}

void KvCommandLineAction_Test::startTest(TestMode mode)
{
    setUnattended();
    // This action has id 4 and set-assert-mode id 7, so when both options are given the mode named
    // there is applied later and replaces this one.
    KV::Util::KvAssertionControl::setAssertMode(KV::Util::KvAssertionControl::AssertionMode::ThrowException);
    switch (mode)
    {
    case TestMode::Start:
        return;
    case TestMode::Functionality:
    case TestMode::Full:
    {
        auto parameters = std::make_shared<KV::Test::AutomatedTest::KvTestExecutionParameters>(
            mode == TestMode::Functionality ? KV::Test::AutomatedTest::TestType::FunctionalityTest
                                            : KV::Test::AutomatedTest::TestType::AllTests);
        // Set before the parameters are moved into the message; the pointer is not to be used
        // after that.
        parameters->m_command_line = true;
        KV_LOG(Info, Test, "Self-test \"" << KV::Enum::name(mode) << "\" requested from the command line.");
        KV::Messaging::KvMessageHandler::postMessageAsync(
            new KV::Test::AutomatedTest::KvAutomatedTests::MessageRunTest(
                KV::Messaging::KvMessagePayloadStartTest(std::move(parameters))));
        return;
    }
    }
    // Every listed mode returns above, so only a value outside the enumeration gets here; a new
    // mode needs its own case.
    KV_ASSERT(!"Unknown value");
}
} // namespace KV::Lifecycle
