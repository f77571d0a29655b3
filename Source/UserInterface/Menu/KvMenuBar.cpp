/*
 * Builds the application's menus from a fixed table and keeps them ready for the menu bar to fetch
 * by index. The constructor only gets the handlers and registers for messages; initialise() must
 * follow to connect the command manager and fill the menus. Messages about commands or presets
 * lead through rebuildFromMessage() to rebuildMenus(), which starts from nothing each time.
 * Command items run through the command manager, while a preset item carries its own action,
 * ending in applyPreset().
 */
#include "UserInterface/Menu/KvMenuBar.h"

#include <algorithm>
#include <vector>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"

namespace KV::UI
{
namespace
{
using Id = KvCommandIdentifier;
using MenuItem = KvMenuBar::KvMenuBarItem;

// One entry of a menu table: a command, a separator or the presets submenu.
struct MenuEntry
{
    enum class Kind
    {
        Command,
        Separator,
        // Its items are not in the table; rebuildMenus() asks the preset handler for them.
        Presets
    };
    Kind kind;
    // Read only for the kind Command; the other two carry a default value as filler.
    Id id;
};

constexpr MenuEntry command(Id id)
{
    return {MenuEntry::Kind::Command, id};
}
constexpr MenuEntry separator{MenuEntry::Kind::Separator, Id{}};
constexpr MenuEntry presets{MenuEntry::Kind::Presets, Id{}};

// One menu with its entries in display order; the number of the menu item is the key under which
// rebuildMenus() stores the result.
struct MenuTable
{
    MenuItem menu;
    std::vector<MenuEntry> entries;
};

// The menus in building order. Linux has no application menu: its items (and
// Quit, the platform's own there) end File and Help.
const std::vector<MenuTable>& menuTables()
{
    // Built on the first call and shared from then on; the platform's differences are settled at
    // compile time.
    static const std::vector<MenuTable> tables = {
        {MenuItem::File,
         {command(Id::ProjectNew), command(Id::ProjectOpen), separator, command(Id::ProjectSave),
          command(Id::ProjectSaveAs), command(Id::ProjectExport), separator, command(Id::ProjectInfo), separator,
          command(Id::ProjectGenerate), command(Id::ProjectClear), separator
#if !JUCE_MAC
          ,
          command(Id::ShowApplicationSettings), separator, command(Id::ApplicationQuit)
#endif
         }},
        {MenuItem::Edit,
         {command(Id::TracklistAddSide), command(Id::TracklistAddTracks), command(Id::TracklistSelectAllTracks),
          separator, command(Id::TracklistDeleteItems), command(Id::TracklistEditTitle),
          command(Id::TracklistShowEffects), separator, presets, command(Id::PresetEdit), separator,
          command(Id::ShowLayoutSettings), command(Id::ShowAnalysisSettings)}},
        {MenuItem::Transport,
         {command(Id::TransportTogglePlayback), command(Id::TransportReturnToLastPlayPosition), separator,
          command(Id::TransportPlayDigitalMaster), command(Id::TransportPlayAnalogPreview), separator,
          command(Id::TransportSkipToNextTrack), command(Id::TransportSkipToPreviousTrack), separator,
          command(Id::TransportForward1ms), command(Id::TransportForward10ms), command(Id::TransportForward100ms),
          command(Id::TransportForward1000ms), command(Id::TransportRewind1000ms), command(Id::TransportRewind100ms),
          command(Id::TransportRewind10ms), command(Id::TransportRewind1ms), separator,
          command(Id::TransportForward1smpl), command(Id::TransportForward10smpl),
          command(Id::TransportForwardOneRevolution), command(Id::TransportRewindOneRevolution),
          command(Id::TransportRewind10smpl), command(Id::TransportRewind1smpl), separator,
          command(Id::TransportSkipToTimestamp)}},
        {MenuItem::View,
         {command(Id::AnalysisShowStylusVelocity), command(Id::AnalysisShowGrooveWidth),
          command(Id::AnalysisShowGrooveDepth), command(Id::AnalysisShowLand), separator,
          command(Id::AnalysisShowGrooveView), command(Id::AnalysisShowScopeView), separator,
          command(Id::AnalysisToggleScopeZoom), command(Id::AnalysisToggleScopeRuler),
          command(Id::AnalysisCenterScopeRuler), command(Id::AnalysisToggleScopeDetails),
          command(Id::AnalysisToggleScopeLegend), separator, command(Id::WaveformZoomIn),
          command(Id::WaveformZoomOut), command(Id::WaveformZoomFull)}},
        {MenuItem::Help,
         {command(Id::HelpWhatsNew), command(Id::HelpShowHelp), separator, command(Id::HelpShowAcknowledgements)
#if !JUCE_MAC
              ,
          separator, command(Id::HelpAbout)
#endif
         }},
        {MenuItem::Apple, {command(Id::HelpAbout), command(Id::ShowApplicationSettings)}},
    };
    return tables;
}

bool endsWithSeparatorOrIsEmpty(const juce::PopupMenu& menu)
{
    // Starts as true so that an empty menu counts as ending in a separator and gets none at its
    // top.
    bool last_is_separator = true;
    // The iterator stays on the top level, so a submenu counts as one ordinary item.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        last_is_separator = it.getItem().isSeparator;
    return last_is_separator;
}

// Tells whether a menu offers anything to choose; an empty one does not. It decides whether the
// presets submenu is enabled.
bool hasItemOtherThanSeparator(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator)
            return true;
    return false;
}
} // namespace

KvMenuBar::KvMenuBar()
{
    InterfaceManager registry;
    m_command_handler = registry.getInterface<KvICommandHandler>();
    m_preset_handler = registry.getInterface<KV::Preset::KvIPresetHandler>();
    using KV::Messaging::KvMessageHandler;
    // These registrations hold a pointer to this object; the destructor ends them with
    // stopListening().
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onChangeCommandTicked);
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onChangeCommandsTicked);
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onChangeCommandEnabled);
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onChangeCommandsEnabled);
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onPauseAllCommands);
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onResumeAllCommands);
    KvMessageHandler::registerMessageCallback(this, &KvMenuBar::onPresetsChanged);
}

KvMenuBar::~KvMenuBar()
{
    // Comes first, so that no message starts a rebuild while the object is being taken down.
    stopListening();
    // Done here while the members still exist; the base class destructor runs only after they are
    // gone.
    setApplicationCommandManagerToWatch(nullptr);
}

void KvMenuBar::initialise()
{
    // Connects the model to the command manager, so the menu bar hears of changes to the commands.
    // The commands should be registered by now, because the build that follows leaves out unknown
    // ones.
    setApplicationCommandManagerToWatch(m_command_handler->getCommandManager());
    rebuildMenus();
}

juce::StringArray KvMenuBar::getMenuBarNames()
{
    juce::StringArray names;
    // The bar asks for a menu by its position in this list, but the menus are stored under the
    // enum's numbers. The two agree only while File, Edit, Transport, View and Help have the
    // values 0 to 4 in this order. The Apple menu is left out here, as getAppleMenu() hands it
    // over separately.
    for (const auto item : {MenuItem::File, MenuItem::Edit, MenuItem::Transport, MenuItem::View, MenuItem::Help})
        names.add(KV::Resources::translateEnum(item));
    return names;
}

juce::PopupMenu KvMenuBar::getMenuForIndex(int top_level_menu_index, const juce::String&)
{
    // Returns a copy, so a later rebuild does not alter the menu the caller holds. An index
    // without a menu yields an empty one.
    return m_menus[top_level_menu_index];
}

// Nothing to do here: commands are invoked by the command manager, and preset items run the action
// attached to them.
void KvMenuBar::menuItemSelected(int, int) {}

juce::PopupMenu* KvMenuBar::getAppleMenu()
{
    // Points into m_menus, which rebuildMenus() clears, so the pointer must not be kept across a
    // rebuild.
    return &m_menus[static_cast<int>(MenuItem::Apple)];
}

juce::KeyPressMappingSet* KvMenuBar::getKeyMappings()
{
    return m_command_handler->getCommandManager()->getKeyMappings();
}

void KvMenuBar::rebuildMenus()
{
    // Rebuilding from nothing keeps no old tick, enabled state or preset, so no message needs to
    // say what exactly changed.
    m_menus.clear();
    auto* command_manager = m_command_handler->getCommandManager();
    for (const auto& table : menuTables())
    {
        juce::PopupMenu menu;
        for (const auto& entry : table.entries)
        {
            switch (entry.kind)
            {
            case MenuEntry::Kind::Command:
                // Takes name, tick and enabled state from the command manager at this moment; the
                // finished item does not follow later changes. An unregistered command adds no
                // item.
                menu.addCommandItem(command_manager, static_cast<juce::CommandID>(entry.id));
                break;
            case MenuEntry::Kind::Separator:
                // If the commands between two separators in the table add no items, the second
                // separator is dropped, so the menu shows no double line.
                if (!endsWithSeparatorOrIsEmpty(menu))
                    menu.addSeparator();
                break;
            case MenuEntry::Kind::Presets:
            {
                auto submenu = getPresetsSubmenu();
                // The submenu stays visible without presets, but cannot be opened.
                const bool enabled = hasItemOtherThanSeparator(submenu);
                menu.addSubMenu(KV::Resources::translate(KV::Resources::TextIdEnumKvMenuBarItemLoadPreset), submenu,
                                enabled);
                break;
            }
            }
        }
        m_menus[static_cast<int>(table.menu)] = menu;
    }
}

juce::PopupMenu KvMenuBar::getPresetsSubmenu()
{
    juce::PopupMenu menu;
    // Factory presets come first, then the user's.
    addPresetItems(menu, m_preset_handler->getPresets(KV::Preset::PresetType::Factory));
    const auto user_presets = m_preset_handler->getPresets(KV::Preset::PresetType::User);
    // The separator comes only with user presets behind it, so a list of factory presets alone
    // does not end in a line.
    if (!user_presets.empty())
    {
        menu.addSeparator();
        addPresetItems(menu, user_presets);
    }
    return menu;
}

void KvMenuBar::addPresetItems(juce::PopupMenu& menu, const KV::Preset::KvPresetPtrVector& preset_list)
{
    for (const auto& preset : preset_list)
    {
        juce::PopupMenu::Item item(juce::String::fromUTF8(preset->getName().c_str()));
        item.setEnabled(true);
        // Captures the preset pointer by value, because the action runs long after this loop and
        // its reference have ended. applyPreset() can throw, hence the wrapper.
        item.setAction(KV::ErrorHandling::KvTryCatchWrappedCallable([this, preset] { applyPreset(*preset); }));
        menu.addItem(std::move(item));
    }
}

// Only a try-lock: the message thread never waits for the project data.
void KvMenuBar::applyPreset(const KV::Preset::KvPreset& preset)
{
    // The menu may be older than the preset store, so the preset is looked up again by its id,
    // among factory and user presets alike. This happens before the lock is tried: a preset that
    // is gone costs a log line and no lock.
    const auto stored = m_preset_handler->getPresets(KV::Preset::PresetType::Both);
    const bool present = std::any_of(stored.begin(), stored.end(),
                                     [&preset](const auto& candidate) { return candidate->getId() == preset.getId(); });
    if (!present)
    {
        KV_LOG(Warning, Preset, "The preset " << preset.getName() << " no longer exists; it is not applied.");
        return;
    }
    using KV::ProjectHandling::AccessType;
    // Constructed without locking, so that the attempt below can fail at once instead of waiting.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    namespace EH = KV::ErrorHandling;
    // One attempt at write access; if it fails, the check throws and the preset is not applied.
    // The lock object stays in scope until the handler has finished.
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   KV_SOURCE_LOCATION, lock.tryLock(AccessType::Write));
    m_preset_handler->applyPreset(preset.getId());
}

void KvMenuBar::rebuildFromMessage(const char* message_name)
{
    // The menus have no lock of their own and are read by the message thread, so they may be
    // changed only there. A message from another thread is logged and dropped, not passed on; the
    // menus then stay as they are until the next rebuild. The test also fails when there is no
    // message manager.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        KV_LOG(Warning, Commanding, message_name << " delivered outside the message thread; the menus are not rebuilt.");
        return;
    }
    rebuildMenus();
}

void KvMenuBar::onChangeCommandEnabled(const KvCommandHandler::MessageChangeCommandEnabled&)
{
    // The message's content is not read: the rebuild asks the command manager for the state of
    // every command in the table. The other command handlers below work the same way.
    rebuildFromMessage("ChangeCommandEnabled");
}

void KvMenuBar::onChangeCommandTicked(const KvCommandHandler::MessageChangeCommandTicked&)
{
    rebuildFromMessage("ChangeCommandTicked");
}

void KvMenuBar::onChangeCommandsEnabled(const KvCommandHandler::MessageChangeCommandsEnabled&)
{
    rebuildFromMessage("ChangeCommandsEnabled");
}

void KvMenuBar::onChangeCommandsTicked(const KvCommandHandler::MessageChangeCommandsTicked&)
{
    rebuildFromMessage("ChangeCommandsTicked");
}

void KvMenuBar::onPauseAllCommands(const KvCommandHandler::MessagePauseAllCommands&)
{
    // No pause flag is kept here; the menus show whatever state the command manager reports during
    // the rebuild.
    rebuildFromMessage("PauseAllCommands");
}

void KvMenuBar::onResumeAllCommands(const KvCommandHandler::MessageResumeAllCommands&)
{
    // Needed as much as the rebuild on pausing, because items built during the pause keep the
    // state they had then.
    rebuildFromMessage("ResumeAllCommands");
}

// The presets submenu is read only when the menus are built, so a change of
// the presets builds them too.
void KvMenuBar::onPresetsChanged(const MessagePresetsChanged&)
{
    rebuildFromMessage("PresetsChanged");
}
} // namespace KV::UI
