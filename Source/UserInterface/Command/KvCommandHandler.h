#pragma once

#include <map>
#include <vector>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBool.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBoolList.h"
#include "UserInterface/Command/KvCommands.h"
#include "UserInterface/Command/KvICommandHandler.h"

namespace KV::UI
{
// Owns the command table and the framework's command manager, is the
// manager's only command target, and keeps each command's enabled and ticked
// state current from the six command-state messages.
//
// Pauses are counted: while one is in force, an enable request for a command
// the pause disabled is kept as the state to restore, and the last resume
// restores those states. So a command that processing disabled while a
// dialog was open stays disabled when the dialog closes.
class KvCommandHandler final : public KvICommandHandler,
                               public juce::ApplicationCommandTarget,
                               public KV::Messaging::KvMessageListener<KvCommandHandler>
{
public:
    using MessageChangeCommandEnabled = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandEnabled,
                                                                 KV::Messaging::KvMessagePayloadCommandIdAndBool>;
    using MessageChangeCommandTicked = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandTicked,
                                                                KV::Messaging::KvMessagePayloadCommandIdAndBool>;
    using MessageChangeCommandsEnabled =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandsEnabled,
                                 KV::Messaging::KvMessagePayloadCommandIdAndBoolList>;
    using MessageChangeCommandsTicked =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandsTicked,
                                 KV::Messaging::KvMessagePayloadCommandIdAndBoolList>;
    using MessagePauseAllCommands =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PauseAllCommands, KV::Messaging::KvMessageEmptyPayload>;
    using MessageResumeAllCommands =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ResumeAllCommands, KV::Messaging::KvMessageEmptyPayload>;

    KvCommandHandler();
    ~KvCommandHandler() override;

    void setRunLevel(Interfaceable::RunLevel level) override;

    void setupCommands(KV::Main::MainComponent* main_component) override;
    juce::ApplicationCommandManager* getCommandManager() override { return &m_command_manager; }
    ICommand::SharedPtr getCommand(KvCommandIdentifier id) override;
    bool executeCommand(KvCommandIdentifier id) override;
    void disableAllCommands() override;
    void setCommandToTrigger(juce::Button* button, KvCommandIdentifier id) override;
    bool isCommandEnabled(KvCommandIdentifier id) override;
    void addDeveloperCommands() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& result) override;
    bool perform(const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    // Raise LogicError (206) for an id without a command and change nothing.
    void setEnabledProperty(KvCommandIdentifier id, bool enabled);
    void setTickedProperty(KvCommandIdentifier id, bool ticked);

    // The table builder, e.g. for the self-test's error-injection commands.
    KvCommands& getCommands() { return m_commands; }

private:
    void onChangeCommandEnabled(const MessageChangeCommandEnabled& message);
    void onChangeCommandTicked(const MessageChangeCommandTicked& message);
    void onChangeCommandsEnabled(const MessageChangeCommandsEnabled& message);
    void onChangeCommandsTicked(const MessageChangeCommandsTicked& message);
    void onPauseAllCommands(const MessagePauseAllCommands& message);
    void onResumeAllCommands(const MessageResumeAllCommands& message);
    void requestEnabled(KvCommandIdentifier id, bool enabled);
    ICommandModifier* findModifier(KvCommandIdentifier id) const;
    void logCommandIdentifiers() const;

    juce::ApplicationCommandManager m_command_manager;
    KvCommandMap m_command_map;
    // The ids the pause disabled, ascending, each with the state to restore.
    std::map<KvCommandIdentifier, bool> m_paused_commands;
    int m_pause_count = 0;
    KvCommands m_commands;
};
} // namespace KV::UI
