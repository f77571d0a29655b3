/*
 * Clears the logger's filters once the second phase is reached; the option is a switch, so the
 * callback ignores its parameter.
 */
#include "Components/CommandLineHandler/KvCommandLineAction_LogAll.h"

#include "Logging/KvLog.h"

namespace KV::Lifecycle
{
std::function<void(const ParamType&)> KvCommandLineAction_LogAll::getCallback()
{
    return [this](const ParamType&) {
        if (!isStatePassed(StartupState::CommandLineSecondPhase))
            return;
        KvLogger::clearFilters();
    };
}
} // namespace KV::Lifecycle
