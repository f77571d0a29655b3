/*
 * Looks a pressed key up in the command manager's key mappings and, when its command is disabled,
 * lets the answer decide whether the key is used up. Keys without a command and keys of enabled
 * commands are passed on with false.
 */
#include "UserInterface/Command/KvRefusedCommandKeys.h"

#include "UserInterface/Command/KvICommandHandler.h"

namespace KV::UI
{
KvRefusedCommandKeys::KvRefusedCommandKeys(KvICommandHandler& commands, Answer answer)
    : m_commands(commands), m_answer(std::move(answer))
{
}

bool KvRefusedCommandKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    auto* mappings = m_commands.getCommandManager()->getKeyMappings();
    const juce::CommandID found = mappings != nullptr ? mappings->findCommandForKeyPress(key) : 0;
    // 0 is the framework's id for no command; it also covers a manager that has no mappings.
    if (found == 0)
        return false;
    const auto command = static_cast<KvCommandIdentifier>(found);
    // An enabled command is the key mappings' to run.
    if (m_commands.isCommandEnabled(command))
        return false;
    return m_answer && m_answer(command);
}
} // namespace KV::UI
