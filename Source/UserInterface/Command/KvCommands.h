#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "UserInterface/Command/ICommand.h"

class KvIAudioController;

namespace KV::Main
{
class MainComponent;
}

namespace KV::UI
{
class KvIDialogs;
class KvRecordSection;

using KvCommandMap = std::map<KvCommandIdentifier, ICommand::SharedPtr>;

// Builds the production commands into the command handler's table: id,
// translated name, default key and the member each one calls.
class KvCommands
{
public:
    static constexpr int num_production_items = 66;

    explicit KvCommands(KvCommandMap& command_map);
    ~KvCommands();

    // Keeps the main component, looks up the dialogs launcher and the audio
    // controller (the registry's exception leaves before anything is added)
    // and registers the production commands.
    void init(KV::Main::MainComponent* main_component);
    // Registers the 66 production commands; an id already present keeps its command.
    void setupCommands();
    // Seven error-injection commands base to base + 6; not part of the production set.
    void addExceptionErrorCommands(KvCommandIdentifier base);
    // The developer build's commands: TestStartTestDialog (Ctrl+Shift+T)
    // opens the test dialog, TestStopTest (Ctrl+Shift+X) posts StopTest, and
    // the error-injection commands
    // from TestRaiseExceptionMainThread and TestRaiseExceptionPoolThread,
    // with the listener that provokes their faults. Named by their ids.
    void addDeveloperCommands();
    // "TextIdEnumKvCommandIdentifier" + the id's name, translated.
    static juce::String getCommandName(KvCommandIdentifier id);

    // The table the commands go to (further commands are added with addCommand).
    KvCommandMap& getCommandMap() { return m_command_map; }

    // One command whose function calls member on target with the arguments
    // copied now; the first registration of an id wins.
    template <class Target, class Member, class... Arguments>
    void addCommand(KvCommandMap& map, KvCommandIdentifier id, ICommand::Shortcut shortcut, Target* target,
                    Member member, Arguments... arguments)
    {
        addFunction(map, id, getCommandName(id), shortcut,
                    [target, member, arguments...]() { (target->*member)(arguments...); });
    }

private:
    static void addFunction(KvCommandMap& map, KvCommandIdentifier id, const juce::String& name,
                            ICommand::Shortcut shortcut, std::function<void()> function);
    void addDialogCommand(KvCommandIdentifier id, ICommand::Shortcut shortcut,
                          std::function<void(KvIDialogs&)> show);
    juce::Component* mainParent() const;
    juce::Component* recordParent() const;

    KvIAudioController* m_audio_controller = nullptr;
    KV::Main::MainComponent* m_main_component = nullptr;
    KvIDialogs* m_dialogs = nullptr;
    KvRecordSection* m_record_section = nullptr;
    KvCommandMap& m_command_map;
    // The receiver of the fault-provoking commands' messages (developer builds).
    std::shared_ptr<void> m_exception_handler_test;
};
} // namespace KV::UI
