#include "Components/CommandLineHandler/KvCommandLineAction_Test.h"

#include "Components/CommandLineHandler/KvCommandLineNameMatch.h"
#include "Components/Lifecycle/KvApplicationExitCode.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Lifecycle
{
namespace
{
constexpr int unattended_run_item = 23;
} // namespace

KvCommandLineOptionNames KvCommandLineAction_Test::getOptionNames()
{
    return {"t", "test", "Set the test to run when started. Values are: " + joinNames(m_test_mode_names)};
}

std::function<void(const ParamType&)> KvCommandLineAction_Test::getCallback()
{
    return [this](const ParamType& value) {
        if (!isStatePassed(StartupState::CommandLineSecondPhase))
        {
            if (isStatePassed(StartupState::CommandLineFirstPhase))
                m_startup_handler.setSuppressDialogs(true);
            return;
        }
        const auto mode = matchName(m_test_mode_names, value);
        if (mode)
        {
            startTest(*mode);
            return;
        }
        reportBadValue(value, joinNames(m_test_mode_names));
        const bool found = false;
        KV_ASSERT(found && "Unknown test-mode value given.");
    };
}

void KvCommandLineAction_Test::startTest(TestMode mode)
{
    if (auto* unattended = KV::Config::findConfigItem<unattended_run_item>())
        unattended->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                        Orlisk::Typewrapper::ChangeSource::Setter);
    KV::Util::KvAssertionControl::setAssertMode(KV::Util::KvAssertionControl::AssertionMode::ThrowException);
    switch (mode)
    {
    case TestMode::Start:
        return;
    case TestMode::Functionality:
    case TestMode::Full:
        // No self-test runner is part of this build: the run ends as a
        // failed test instead of waiting for a result that never comes.
        KV_LOG(Error, Test, "Self-test \"" << KV::Enum::name(mode)
                                           << "\" requested from the command line, but this build has no self-test "
                                              "runner. Kelvane ends with exit code "
                                           << static_cast<int>(ApplicationExitCode::AutomatedTestFailed) << " ("
                                           << KV::Enum::name(ApplicationExitCode::AutomatedTestFailed) << ").");
        KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Messaging::KvMessagePayloadShutDownApplicaton::Message(
            ApplicationExitCode::AutomatedTestFailed, "FunctionalityTestCommandLine", true));
        return;
    }
    KV_ASSERT(!"Unknown value");
}
} // namespace KV::Lifecycle
