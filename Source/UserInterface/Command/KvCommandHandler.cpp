/*
 * Connects the command table to JUCE's command manager and to the messages that switch commands
 * on, off or ticked. setupCommands fills the table and registers it; from then on keys, menus and
 * buttons come in through perform, while the manager asks getCommandInfo for name, key and state.
 * State messages go the other way: their callbacks set a flag in the command and tell the manager
 * to ask again. Enable requests pass through the pause bookkeeping first, ticks do not.
 */
#include "UserInterface/Command/KvCommandHandler.h"

#include <string>
#include <utility>

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::Messaging::KvMessageHandler;

namespace
{
// Raises LogicError (206) as a KvError when there is no modifier.
void verifyModifier(KvSourceLocationInfo location, const ICommandModifier* modifier)
{
    namespace EH = KV::ErrorHandling;
    EH::KvConditionVerifier<EH::ErrorCode::Internal::LogicError> verifier;
    if (!verifier.verify(std::move(location), modifier != nullptr))
    {
        verifier.throwError();
        // Without a running error handler the record cannot be thrown by it.
        throw EH::KvError(std::string(), verifier.getErrorData());
    }
}
} // namespace

KvCommandHandler::KvCommandHandler() : m_commands(m_command_map) {}

KvCommandHandler::~KvCommandHandler()
{
    // Done in this destructor and not left to a base class, because the callbacks use the table
    // and the manager, which are gone by the time base destructors run.
    stopListening();
}

void KvCommandHandler::setRunLevel(Interfaceable::RunLevel level)
{
    switch (level)
    {
    case Interfaceable::RunLevel::Initializing:
        // An id without a command raises LogicError in these callbacks, so setupCommands has to
        // fill the table before the first state message for an id is delivered.
        KvMessageHandler::registerMessageCallback(this, &KvCommandHandler::onChangeCommandEnabled);
        KvMessageHandler::registerMessageCallback(this, &KvCommandHandler::onChangeCommandTicked);
        KvMessageHandler::registerMessageCallback(this, &KvCommandHandler::onChangeCommandsEnabled);
        KvMessageHandler::registerMessageCallback(this, &KvCommandHandler::onChangeCommandsTicked);
        KvMessageHandler::registerMessageCallback(this, &KvCommandHandler::onPauseAllCommands);
        KvMessageHandler::registerMessageCallback(this, &KvCommandHandler::onResumeAllCommands);
        logCommandIdentifiers();
        break;
    case Interfaceable::RunLevel::Running:
    case Interfaceable::RunLevel::Shutdown:
        break;
    default:
        KV_ASSERT(!"Not handled enum value.");
        break;
    }
}

void KvCommandHandler::setupCommands(KV::Main::MainComponent* main_component)
{
    // The table must be full before the next call, which reads it through getAllCommands and
    // getCommandInfo.
    m_commands.init(main_component);
    m_command_manager.registerAllCommandsForTarget(this);
    m_command_manager.setFirstCommandTarget(this);
}

void KvCommandHandler::addDeveloperCommands()
{
    m_commands.addDeveloperCommands();
    // The manager knows just the ids it was given, so the grown table is registered again; without
    // this the developer keys would do nothing.
    m_command_manager.registerAllCommandsForTarget(this);
}

ICommand::SharedPtr KvCommandHandler::getCommand(KvCommandIdentifier id)
{
    ICommand::SharedPtr command;
    if (const auto found = m_command_map.find(id); found != m_command_map.end())
        command = found->second;
    // Where the assertion does not stop the program, an unknown id yields an empty pointer, which
    // executeCommand and isCommandEnabled treat like a disabled command.
    KV_ASSERT(command && "Shared pointer is empty");
    return command;
}

bool KvCommandHandler::executeCommand(KvCommandIdentifier id)
{
    const ICommand::SharedPtr command = getCommand(id);
    // execute checks the flag too but returns nothing; the test here lets the caller learn that
    // the command was refused. An exception from the command goes straight to the caller, without
    // the wrapper that perform uses.
    if (!command || !command->isEnabled())
        return false;
    command->execute();
    return true;
}

void KvCommandHandler::disableAllCommands()
{
    // Ids above num_production_items, 66, are skipped, so a command with a higher id keeps its
    // state. The change takes effect when onChangeCommandsEnabled handles the message, not on
    // return.
    auto* message = new MessageChangeCommandsEnabled();
    for (const auto& entry : m_command_map)
        if (static_cast<int>(entry.first) <= KvCommands::num_production_items)
            message->getPayload().addCommand(entry.first, false);
    KvMessageHandler::postMessageAsync(message);
}

void KvCommandHandler::setCommandToTrigger(juce::Button* button, KvCommandIdentifier id)
{
    // The last argument asks JUCE to build the tooltip from the command's description and key. The
    // button keeps the pointer to the manager, so it must be destroyed before this handler.
    button->setCommandToTrigger(&m_command_manager, static_cast<juce::CommandID>(id), true);
}

bool KvCommandHandler::isCommandEnabled(KvCommandIdentifier id)
{
    const ICommand::SharedPtr command = getCommand(id);
    return command && command->isEnabled();
}

void KvCommandHandler::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    for (const auto& entry : m_command_map)
        commands.add(static_cast<juce::CommandID>(entry.first));
}

void KvCommandHandler::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    const auto found = m_command_map.find(static_cast<KvCommandIdentifier>(id));
    if (found == m_command_map.end())
        return;
    const ICommand& command = *found->second;
    int flags = 0;
    if (!command.isEnabled())
        flags |= juce::ApplicationCommandInfo::isDisabled;
    if (command.isTicked())
        flags |= juce::ApplicationCommandInfo::isTicked;
    // The framework flashes a bound button when its command runs, and the
    // flash ends the repeating of a button held down: rewind and forward
    // must keep stepping while held.
    const auto kv_id = static_cast<KvCommandIdentifier>(id);
    if (kv_id == KvCommandIdentifier::TransportRewind || kv_id == KvCommandIdentifier::TransportForward)
        flags |= juce::ApplicationCommandInfo::dontTriggerVisualFeedback;
    const juce::String name = command.getName();
    result.setInfo(name, name, "Default", flags);
    const ICommand::Shortcut shortcut = command.getShortcut();
    result.addDefaultKeypress(shortcut.keyCode, shortcut.modifiers);
}

bool KvCommandHandler::perform(const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const auto found = m_command_map.find(static_cast<KvCommandIdentifier>(info.commandID));
    if (found == m_command_map.end())
        return false;
    const ICommand::SharedPtr command = found->second;
    if (!command->isEnabled())
        return false;
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [&command]() { command->execute(); }, KV::ErrorHandling::defaultCatchFunction,
        KV::ErrorHandling::defaultFinallyData);
    return true;
}

ICommandModifier* KvCommandHandler::findModifier(KvCommandIdentifier id) const
{
    const auto found = m_command_map.find(id);
    // Null covers two cases: no command under the id, or one whose class does not implement
    // ICommandModifier.
    return found == m_command_map.end() ? nullptr : dynamic_cast<ICommandModifier*>(found->second.get());
}

void KvCommandHandler::setEnabledProperty(KvCommandIdentifier id, bool enabled)
{
    ICommandModifier* modifier = findModifier(id);
    verifyModifier(KV_SOURCE_LOCATION, modifier);
    modifier->setEnabled(enabled);
    m_command_manager.commandStatusChanged();
}

void KvCommandHandler::setTickedProperty(KvCommandIdentifier id, bool ticked)
{
    ICommandModifier* modifier = findModifier(id);
    verifyModifier(KV_SOURCE_LOCATION, modifier);
    modifier->setTicked(ticked);
    m_command_manager.commandStatusChanged();
}

void KvCommandHandler::requestEnabled(KvCommandIdentifier id, bool enabled)
{
    // A command the pause holds keeps the latest request for its resume.
    if (const auto paused = m_paused_commands.find(id); paused != m_paused_commands.end())
    {
        paused->second = enabled;
        return;
    }
    setEnabledProperty(id, enabled);
}

void KvCommandHandler::onChangeCommandEnabled(const MessageChangeCommandEnabled& message)
{
    requestEnabled(message.getPayload().getCommandId(), message.getPayload().getValue());
}

void KvCommandHandler::onChangeCommandTicked(const MessageChangeCommandTicked& message)
{
    setTickedProperty(message.getPayload().getCommandId(), message.getPayload().getValue());
}

void KvCommandHandler::onChangeCommandsEnabled(const MessageChangeCommandsEnabled& message)
{
    // Disabling runs second, so an id in both lists ends up disabled. An id without a command
    // raises LogicError and ends the pass; ids before it keep their new state.
    for (const KvCommandIdentifier id : message.getPayload().getEnabled())
        requestEnabled(id, true);
    for (const KvCommandIdentifier id : message.getPayload().getDisabled())
        requestEnabled(id, false);
}

void KvCommandHandler::onChangeCommandsTicked(const MessageChangeCommandsTicked& message)
{
    for (const KvCommandIdentifier id : message.getPayload().getEnabled())
        setTickedProperty(id, true);
    for (const KvCommandIdentifier id : message.getPayload().getDisabled())
        setTickedProperty(id, false);
}

void KvCommandHandler::onPauseAllCommands(const MessagePauseAllCommands&)
{
    // Only the first pause acts: with two open dialogs the count goes 1, 2, and the second call
    // must not look at the flags, which the first has already cleared.
    if (m_pause_count++ > 0)
        return;
    for (const auto& [id, command] : m_command_map)
    {
        if (!command->isEnabled())
            continue;
        setEnabledProperty(id, false);
        m_paused_commands.emplace(id, true);
    }
}

void KvCommandHandler::onResumeAllCommands(const MessageResumeAllCommands&)
{
    // A resume without a pause is ignored, so the count never drops below zero. After two pauses
    // the first resume lowers it from 2 to 1 and returns; the second reaches 0 and restores.
    if (m_pause_count == 0 || --m_pause_count > 0)
        return;
    const auto paused = std::move(m_paused_commands);
    // A moved-from map has no guaranteed content; clearing it ensures that the next pause starts
    // empty.
    m_paused_commands.clear();
    for (const auto& [id, enabled] : paused)
        setEnabledProperty(id, enabled);
}

void KvCommandHandler::logCommandIdentifiers() const
{
    KV_LOG(Info, Commanding, "KvCommandIdentifier list:");
    std::string list;
    for (int value = 1; value <= KvCommands::num_production_items; ++value)
    {
        std::string name(KV::Enum::name(static_cast<KvCommandIdentifier>(value)));
        // Lines up the equals signs: ApplicationQuit, 15 characters, gets 30 spaces. Longer names
        // must not reach resize, which would cut them.
        if (name.size() < 45)
            name.resize(45, ' ');
        list += name + " = " + std::to_string(value) + "\n";
    }
    KV_LOG(Debug, Commanding, list);
}
} // namespace KV::UI
