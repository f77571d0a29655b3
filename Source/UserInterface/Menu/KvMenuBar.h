#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>

#include "Components/Presets/KvIPresetHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadPresetChanged.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Menu/KvMenuItemMap.h"
#include "Utilities/KvEnumNames.h"

namespace KV::UI
{
class KvICommandHandler;

// The application's menu bar model: five menus built from the commands of the
// command manager (with their current enabled and ticked state and their
// shortcuts) and a submenu that applies a preset. Every command-state message
// and every change of the presets builds all menus again. Message thread only.
// On Linux the items of the macOS application menu end the File and Help menus.
class KvMenuBar : public juce::MenuBarModel, public KV::Messaging::KvMessageListener<KvMenuBar>
{
public:
    // A menu's title is the text of "TextIdEnumKvMenuBarItem" + the name.
    // Debug is never shown; Apple has no title.
#define KV_MENU_BAR_ITEM_LIST(X) X(File, 0) X(Edit, 1) X(Transport, 2) X(View, 3) X(Help, 4) X(Debug, 5) X(Apple, 6)
    KV_MEMBER_ENUM_CLASS(KvMenuBarItem, std::int32_t, KV_MENU_BAR_ITEM_LIST)
#undef KV_MENU_BAR_ITEM_LIST

    using MessagePresetsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PresetsChanged, KV::Messaging::KvMessagePayloadPresetChanged>;

    KvMenuBar();
    ~KvMenuBar() override;

    // Watches the command manager and builds the menus; called once the
    // commands are set up.
    void initialise();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int top_level_menu_index, const juce::String& menu_name) override;
    // Command items are carried out by the command manager, preset items by
    // their own action.
    void menuItemSelected(int menu_item_id, int top_level_menu_index) override;

    juce::PopupMenu* getAppleMenu();
    juce::KeyPressMappingSet* getKeyMappings();
    juce::PopupMenu getPresetsSubmenu();
    void rebuildMenus();

private:
    void onChangeCommandEnabled(const KvCommandHandler::MessageChangeCommandEnabled& message);
    void onChangeCommandTicked(const KvCommandHandler::MessageChangeCommandTicked& message);
    void onChangeCommandsEnabled(const KvCommandHandler::MessageChangeCommandsEnabled& message);
    void onChangeCommandsTicked(const KvCommandHandler::MessageChangeCommandsTicked& message);
    void onPauseAllCommands(const KvCommandHandler::MessagePauseAllCommands& message);
    void onResumeAllCommands(const KvCommandHandler::MessageResumeAllCommands& message);
    void onPresetsChanged(const MessagePresetsChanged& message);
    // Rebuilds on the message thread; a delivery on another thread (a
    // synchronous one after the loop has ended) is logged and skipped.
    void rebuildFromMessage(const char* message_name);
    void addPresetItems(juce::PopupMenu& menu, const KV::Preset::KvPresetPtrVector& presets);
    void applyPreset(const KV::Preset::KvPreset& preset);

    std::map<int, juce::PopupMenu> m_menus;
    KvMenuItemMap m_menu_item_map;
    KvICommandHandler* m_command_handler = nullptr;
    KV::Preset::KvIPresetHandler* m_preset_handler = nullptr;
};
} // namespace KV::UI
