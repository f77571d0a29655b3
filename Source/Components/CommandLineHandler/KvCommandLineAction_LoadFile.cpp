/*
 * Asks the state machine to load the project file named on the command line. The event is posted
 * asynchronously, so the callback returns without waiting for the load.
 */
#include "Components/CommandLineHandler/KvCommandLineAction_LoadFile.h"

#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvPoster.h"

namespace KV::Lifecycle
{
std::function<void(const ParamType&)> KvCommandLineAction_LoadFile::getCallback()
{
    return [this](const ParamType& value) {
        if (!isStatePassed(StartupState::CommandLineSecondPhase))
            return;
        const juce::File file = KvCommandLineHandler::resolvePath(value);
        // An empty or missing path is dropped without a message, unlike in the set-config action.
        // A folder passes, since exists() accepts both.
        if (file == juce::File() || !file.exists())
            return;
        using LoadProjectEvent =
            KV::StateMachine::KvEventProjectProcessing<StateMachineClient::EventId::LoadProject>;
        KV::StateMachine::KvPoster::postEventAsync<LoadProjectEvent>(file, KV::Threading::SynchronizationId::LoadProject);
    };
}
} // namespace KV::Lifecycle
