#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"
#include "UserInterface/Command/ICommand.h"

namespace KV::Main
{
class MainComponent;
}

namespace KV::UI
{
// The table of user commands, the framework's command manager and the
// commands' enabled and ticked state. Message thread, except that a command
// got from getCommand may have its flags read from any thread.
class KvICommandHandler : public Interfaceable, public InterfaceClass<KvICommandHandler>
{
public:
    ~KvICommandHandler() override = default;

    // Fills the table (only the first call adds commands) and registers it
    // with the command manager.
    virtual void setupCommands(KV::Main::MainComponent* main_component) = 0;
    virtual juce::ApplicationCommandManager* getCommandManager() = 0;
    // The id's command; asserts and returns an empty pointer without one.
    virtual ICommand::SharedPtr getCommand(KvCommandIdentifier id) = 0;
    // Runs an enabled command on the calling thread; its exception reaches the
    // caller. False when the command is missing or disabled.
    virtual bool executeCommand(KvCommandIdentifier id) = 0;
    // Posts one ChangeCommandsEnabled message disabling every production command.
    virtual void disableAllCommands() = 0;
    virtual void setCommandToTrigger(juce::Button* button, KvCommandIdentifier id) = 0;
    virtual bool isCommandEnabled(KvCommandIdentifier id) = 0;
    // Developer builds only: adds the self-test's commands (test dialog,
    // stop, the fault kinds on the message thread and in the pool) and the
    // listener that provokes those faults.
    virtual void addDeveloperCommands() = 0;
};
} // namespace KV::UI
