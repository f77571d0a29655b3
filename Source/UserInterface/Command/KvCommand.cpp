/*
 * Holds one command's data and runs its function; execute logs first, so a call refused because
 * the command is disabled is logged too.
 */
#include "UserInterface/Command/KvCommand.h"

#include <utility>

#include "Logging/KvLog.h"

namespace KV::UI
{
KvCommand::KvCommand(KvCommandIdentifier id, const juce::String& name, ICommand::Shortcut shortcut,
                     std::function<void()> function)
    : KvFunctor(std::move(function)), m_id(id), m_name(name), m_shortcut(shortcut)
{
}

void KvCommand::execute()
{
    KV_LOG(Debug, Commanding, "Executing command " << KV::Enum::name(m_id));
    if (!isEnabled())
        return;
    m_function();
}
} // namespace KV::UI
