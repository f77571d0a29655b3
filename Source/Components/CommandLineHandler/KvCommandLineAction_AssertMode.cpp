/*
 * Selects the assertion mode by name, with one table feeding the lookup, the help text and the
 * list of accepted values in the error line.
 */
#include "Components/CommandLineHandler/KvCommandLineAction_AssertMode.h"

#include "Components/CommandLineHandler/KvCommandLineNameMatch.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Lifecycle
{
KvCommandLineOptionNames KvCommandLineAction_AssertMode::getOptionNames()
{
    return {"a", "set-assert-mode", "Set the assert mode. Values are: " + joinNames(m_assert_mode_names)};
}

std::function<void(const ParamType&)> KvCommandLineAction_AssertMode::getCallback()
{
    return [this](const ParamType& value) {
        if (!isStatePassed(StartupState::CommandLineFirstPhase))
            return;
        const auto mode = matchName(m_assert_mode_names, value);
        if (mode)
        {
            KV::Util::KvAssertionControl::setAssertMode(*mode);
            return;
        }
        // Logged before the check below, because a failed check may throw, depending on the mode
        // in force, and the line would then be lost.
        reportBadValue(value, joinNames(m_assert_mode_names));
        const bool found = false;
        KV_ASSERT(found && "Unknown assert-mode value given.");
    };
}
} // namespace KV::Lifecycle
