/*
 * Checks the menu bar's model by walking the popup menus it builds into plain records of id, text,
 * shortcut and flags. Most tests post a command or preset change, pump the message loop until the
 * queue is empty, and only then ask for the menu again, because menus follow delivered messages.
 * Preset choices run the item's action and are judged by the groove's basic width in the project
 * data, which is read and written under try-locks. One test swaps the preset handler in the shared
 * registry and builds its own bar; the last exercises the item map alone, without the fixture.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Menu/KvMenuBar.h"
#include "UserInterface/Menu/KvMenuItemMap.h"
#include "Utilities/KvAssertionHitCounter.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::Preset::PresetType;
using KV::UI::KvCommandHandler;
using KV::UI::KvMenuBar;
using Id = KV::UI::KvCommandIdentifier;
using MenuItem = KvMenuBar::KvMenuBarItem;
using units::length::millimeter_t;

// Both markers stay at zero or below while the command ids in these tests are positive, so a test
// can skip non-commands by the sign of the id.
constexpr int sep = 0;      // a separator
constexpr int presets = -1; // the "Load Preset" submenu

// One walked item: its id (or sep / presets), text and flags.
struct WalkedItem
{
    int id;
    juce::String text;
    // Empty for an item without a command manager or without an assigned key.
    juce::String shortcut;
    bool enabled;
    bool ticked;
};

// Flattens one level of a menu into copies, so the result does not change when the bar rebuilds. A
// submenu is recorded as one entry and not entered; its items need a walk of their own.
std::vector<WalkedItem> walk(const juce::PopupMenu& menu)
{
    std::vector<WalkedItem> items;
    // The iterator starts before the first item, so next() has to succeed before getItem() is
    // used.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // Any submenu becomes the presets marker whatever it holds, which is enough here because
        // Load Preset is the only submenu in the expected lists.
        const int id = item.isSeparator ? sep : item.subMenu != nullptr ? presets : item.itemID;
        // A command item's key is read from the command manager when it is drawn.
        juce::String shortcut;
        // With several keys on one command only the first reaches the record.
        if (item.commandManager != nullptr)
            if (const auto keys = item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID);
                !keys.isEmpty())
                shortcut = keys[0].getTextDescription();
        items.push_back({id, item.text, shortcut, item.isEnabled, item.isTicked});
    }
    return items;
}

// Reduces a walk to its ids in display order, so a whole menu layout is compared with a literal
// list in one expectation.
std::vector<int> ids(const std::vector<WalkedItem>& items)
{
    std::vector<int> result;
    for (const auto& item : items)
        result.push_back(item.id);
    return result;
}

// Looks the handler up on each call and so follows whatever is registered at that moment; one has
// to be registered before the call.
KV::Preset::KvIPresetHandler& presetHandler()
{
    return *InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
}

// Takes its own read access, so it cannot be used while another thread holds the write lock.
// Because it only tries the lock, a busy project shows as a failed expectation.
double basicWidth()
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    EXPECT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
    return lock.getAccess().getProjectSettingsConst().m_layout_settings.m_groove_settings.m_basic_width.get().value();
}

// Returns void because ASSERT_TRUE needs it. A failed lock leaves this helper alone: the width
// stays as it was, the test is marked failed, and the caller runs on.
void setBasicWidth(double millimetres)
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
    lock.getAccess().getProjectSettings().m_layout_settings.m_groove_settings.m_basic_width.set(
        millimeter_t(millimetres), Orlisk::Typewrapper::ChangeOptions::SendNotification,
        Orlisk::Typewrapper::ChangeSource::Setter);
}

class KvMenuBarTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        // Later tests count user presets exactly, so they start with none. getPresets returns its
        // list by value, which lets the loop delete presets without disturbing its own iteration.
        for (const auto& preset : presetHandler().getPresets(PresetType::User))
            presetHandler().deletePreset(preset);
        ASSERT_TRUE(settled());
    }

    // Posted messages are delivered while the loop runs, so a menu fetched before this returns
    // true may still show the old state.
    static bool settled()
    {
        return KV::Test::pumpMessageLoopUntil([] { return !KvMessageHandler::hasPendingMessages(); });
    }

    KvMenuBar& bar() { return m_main.getMenuBar(); }
    // The enum value doubles as the index of the top-level menu. Each call asks the bar again, so
    // records taken before a message have to be fetched anew after it.
    std::vector<WalkedItem> menu(MenuItem item) { return walk(bar().getMenuForIndex(static_cast<int>(item), {})); }

    // Finds the entry by its marker and not by position. If it is missing, the failure is recorded
    // and a blank record with both flags false comes back.
    WalkedItem presetsEntry()
    {
        for (const auto& item : menu(MenuItem::Edit))
            if (item.id == presets)
                return item;
        ADD_FAILURE() << "no Load Preset entry";
        return {};
    }

    // Returns a copy, since the Edit menu that holds the submenu is a local. The copy also keeps
    // its items when presets change later, which the test of a stale item relies on. Without a
    // submenu the result is an empty menu.
    juce::PopupMenu presetsSubmenu()
    {
        const auto edit = bar().getMenuForIndex(static_cast<int>(MenuItem::Edit), {});
        for (juce::PopupMenu::MenuItemIterator it(edit); it.next();)
            if (it.getItem().subMenu != nullptr)
                return *it.getItem().subMenu;
        return {};
    }

    // Waits for the change message as well, so the menus already list the preset when this
    // returns.
    KV::Preset::KvPreset::Ptr addPreset(PresetType type, const std::string& name)
    {
        KV::Preset::KvPreset::Ptr preset;
        EXPECT_EQ(presetHandler().addPreset(type, name, preset), KV::Preset::Result::Ok);
        EXPECT_TRUE(settled());
        return preset;
    }

    // Runs the action of the preset item with this name, as choosing it does.
    bool choosePreset(const juce::String& name)
    {
        // Kept in a named local because the iterator refers to the menu without owning it.
        const auto submenu = presetsSubmenu();
        for (juce::PopupMenu::MenuItemIterator it(submenu); it.next();)
            if (it.getItem().text == name && it.getItem().action)
            {
                it.getItem().action();
                // True means that the action ran, not that the preset was applied: the busy case
                // below gets true as well.
                return true;
            }
        return false;
    }

    KV::Main::MainComponent m_main;

    // Refers to m_main, so it must be declared after it: members are built in this order and
    // destroyed in reverse.
    KV::Test::KvCommandsAtRest m_at_rest{m_main};
};

TEST_F(KvMenuBarTest, FiveMenusAreNamedAndOthersAreEmpty)
{
    EXPECT_EQ(bar().getMenuBarNames(), juce::StringArray({"File", "Edit", "Transport", "View", "Help"}));
    EXPECT_EQ(bar().getMenuForIndex(5, {}).getNumItems(), 0) << "Debug has no menu";
    EXPECT_EQ(bar().getMenuForIndex(9, {}).getNumItems(), 0);
    // 65 and 22 are About and Preferences, the same ids that the Help and File lists hold in the
    // next test.
    EXPECT_EQ(ids(walk(*bar().getAppleMenu())), (std::vector<int>{65, 22}));
    EXPECT_NE(bar().getKeyMappings(), nullptr);
    // Compares pointers: the bar has to share the command manager's own key mappings, not hold an
    // equal set.
    EXPECT_EQ(bar().getKeyMappings(), InterfaceManager()
                                          .getInterface<KV::UI::KvICommandHandler>()
                                          ->getCommandManager()
                                          ->getKeyMappings());
}

// Every menu walked with the framework's iterator: the entries in order (the
// Linux items at the ends of File and Help), and the states the command
// handler holds at the rebuild that a delivered message caused.
TEST_F(KvMenuBarTest, EachMenuListsItsCommandsWithTheirStatesAndShortcuts)
{
    // Separators count as positions. In File, id 4 is therefore entry 3, id 22 entry 12 and id 1
    // entry 14, which the indexed checks further down depend on.
    const std::map<MenuItem, std::vector<int>> expected = {
        {MenuItem::File, {2, 3, sep, 4, 5, 6, sep, 7, sep, 8, 9, sep, 22, sep, 1}},
        {MenuItem::Edit, {10, 11, 15, sep, 12, 13, 14, sep, presets, 19, sep, 20, 21}},
        {MenuItem::Transport, {24, 25, sep, 45, 46, sep, 26, 27, sep, 33, 34, 35, 36, 44, 43, 42, 41, sep,
                               30, 31, 32, 40, 39, 38, sep, 28}},
        {MenuItem::View, {53, 50, 51, 52, sep, 54, 55, sep, 56, 57, 58, 59, 60, sep, 47, 48, 49}},
        {MenuItem::Help, {64, 61, sep, 66, sep, 65}},
    };
    KvMessageHandler::postMessageAsync(
        new KvCommandHandler::MessageChangeCommandTicked(Id::AnalysisShowGrooveWidth, true));
    // One message carries all five changes, and its payload is complete before it is posted.
    auto* scope = new KvCommandHandler::MessageChangeCommandsEnabled();
    for (const Id id : {Id::AnalysisToggleScopeZoom, Id::AnalysisToggleScopeRuler, Id::AnalysisCenterScopeRuler,
                        Id::AnalysisToggleScopeDetails, Id::AnalysisToggleScopeLegend})
        scope->getPayload().addCommand(id, false);
    KvMessageHandler::postMessageAsync(scope);
    ASSERT_TRUE(settled());

    // The ids of the five scope commands switched off above.
    const std::set<int> disabled = {56, 57, 58, 59, 60};
    for (const auto& [menu_item, entries] : expected)
    {
        SCOPED_TRACE(std::string(KV::Enum::name(menu_item)));
        const auto items = menu(menu_item);
        EXPECT_EQ(ids(items), entries);
        for (const auto& item : items)
        {
            if (item.id <= 0)
                continue;
            // Enabled and ticked are independent: 57 has to be disabled yet still ticked, while 54
            // is both enabled and ticked.
            EXPECT_EQ(item.enabled, disabled.count(item.id) == 0) << item.id;
            // The resting state ticks the digital master, the groove view,
            // the stylus velocity display and the scope ruler; the message
            // above ticks the groove width as well.
            EXPECT_EQ(item.ticked, item.id == 50 || item.id == 45 || item.id == 53 || item.id == 54 || item.id == 57)
                << item.id;
        }
    }

    // The Linux items with their names and keys (JUCE's own key texts).
    const auto file = menu(MenuItem::File);
    EXPECT_EQ(file[0].text, "New");
    EXPECT_EQ(file[0].shortcut, "ctrl + N");
    EXPECT_EQ(file[12].text, juce::String::fromUTF8("Preferences\u2026"));
    EXPECT_EQ(file[12].shortcut, "ctrl + ,");
    EXPECT_EQ(file[14].text, "Quit Kelvane");
    EXPECT_EQ(file[14].shortcut, "ctrl + Q");
    EXPECT_EQ(menu(MenuItem::Help).back().text, "About Kelvane");
}

TEST_F(KvMenuBarTest, ADeliveredStateMessageShowsInTheRebuiltItem)
{
    // Fetches the File menu on each call, so every check sees the current state. Index 3 counts
    // the separator after the first two items.
    auto save_item = [&] { return menu(MenuItem::File)[3]; };
    ASSERT_EQ(save_item().id, 4);
    EXPECT_TRUE(save_item().enabled);

    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandEnabled(Id::ProjectSave, false));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(save_item().enabled);

    // A tick of a command in no menu still rebuilds (and changes nothing shown).
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandTicked(Id::PresetLoad, true));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(save_item().enabled);
}

TEST_F(KvMenuBarTest, LoadPresetListsFactoryPresetsThenUserPresets)
{
    // The expected names and their order come from the handler, so the test holds for whatever
    // factory presets are installed.
    std::vector<juce::String> factory;
    for (const auto& preset : presetHandler().getPresets(PresetType::Factory))
        factory.push_back(juce::String::fromUTF8(preset->getName().c_str()));
    ASSERT_FALSE(factory.empty()) << "the application ships factory presets";
    EXPECT_EQ(presetsEntry().text, "Load Preset");
    EXPECT_TRUE(presetsEntry().enabled);
    auto items = walk(presetsSubmenu());
    ASSERT_EQ(items.size(), factory.size()) << "factory presets only: no separator";
    for (size_t i = 0; i < factory.size(); ++i)
        EXPECT_EQ(items[i].text, factory[i]);

    // Listed after the PresetsChanged message alone, no command state changed.
    addPreset(PresetType::User, "Mine");
    addPreset(PresetType::User, "Yours");
    items = walk(presetsSubmenu());
    // Three more entries: the separator and two user presets. With 10 factory presets the
    // separator would be at index 10, Mine at 11 and Yours at 12.
    ASSERT_EQ(items.size(), factory.size() + 3);
    for (size_t i = 0; i < factory.size(); ++i)
        EXPECT_EQ(items[i].text, factory[i]);
    EXPECT_EQ(items[factory.size()].id, sep);
    EXPECT_EQ(items[factory.size() + 1].text, "Mine");
    EXPECT_EQ(items[factory.size() + 2].text, "Yours");
    for (const auto& item : items)
        if (item.id != sep)
        {
            EXPECT_TRUE(item.enabled);
            EXPECT_FALSE(item.ticked);
        }
}

// A preset service without presets, put in the registry while a menu bar is built.
class KvNoPresets : public KV::Preset::KvIPresetHandler
{
public:
    void setRunLevel(RunLevel) override {}
    KV::Preset::Result addPreset(PresetType, std::string, KV::Preset::KvPreset::Ptr&) override { return fail(); }
    KV::Preset::Result duplicatePreset(KV::Preset::KvPreset::Ptr, KV::Preset::KvPreset::Ptr&) override
    {
        return fail();
    }
    KV::Preset::Result deletePreset(KV::Preset::KvPreset::Ptr) override { return fail(); }
    KV::Preset::Result modifyPreset(KV::Preset::KvPreset::Ptr, KV::Preset::ModifyType) override { return fail(); }
    KV::Preset::Result setDefaultPreset(KV::Preset::KvPreset::Ptr) override { return fail(); }
    KV::Preset::Result changePosition(const KV::Preset::PresetId&, KV::Preset::PositionChangeDirection, int) override
    {
        return fail();
    }
    // Empty for every preset type, which is the condition under test.
    KV::Preset::KvPresetPtrVector getPresets(PresetType) override { return {}; }
    KV::Preset::Result applyPreset(const KV::Preset::PresetId&) override { return fail(); }
    KV::Preset::Result applyDefaultPreset() override { return fail(); }

private:
    // The one answer of every operation that would change or apply a preset; output parameters are
    // left untouched.
    static KV::Preset::Result fail() { return KV::Preset::Result::PresetNotFound; }
};

TEST_F(KvMenuBarTest, WithoutPresetsLoadPresetIsDisabledAndEmpty)
{
    InterfaceManager registry;
    // Remembered before the removal, because this pointer is what puts the real handler back at
    // the end.
    auto* real = registry.getInterface<KV::Preset::KvIPresetHandler>();
    // Declared outside the bar's block so that it outlives the bar that uses it.
    KvNoPresets none;
    registry.removeInterface<KV::Preset::KvIPresetHandler>();
    registry.setInterface<KV::Preset::KvIPresetHandler>(&none);
    {
        // A bar of its own, built and initialised while the empty handler is registered, since the
        // fixture's bar was set up with the real one. The block destroys it before the handlers
        // are swapped back.
        KvMenuBar bar;
        bar.initialise();
        const auto edit = walk(bar.getMenuForIndex(static_cast<int>(MenuItem::Edit), {}));
        // Fixes the layout before index 8 is used: counting both separators ahead of it, Load
        // Preset is the ninth entry.
        ASSERT_EQ(ids(edit), (std::vector<int>{10, 11, 15, sep, 12, 13, 14, sep, presets, 19, sep, 20, 21}));
        EXPECT_EQ(edit[8].text, "Load Preset");
        EXPECT_FALSE(edit[8].enabled);
        EXPECT_EQ(bar.getPresetsSubmenu().getNumItems(), 0);
    }
    registry.removeInterface<KV::Preset::KvIPresetHandler>();
    registry.setInterface<KV::Preset::KvIPresetHandler>(real);
}

TEST_F(KvMenuBarTest, AfterPauseAllCommandsEveryCommandItemIsDisabledAndThePresetsStayEnabled)
{
    // Gives the submenu a user preset besides the factory ones, so both kinds are checked during
    // the pause.
    addPreset(PresetType::User, "Mine");
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessagePauseAllCommands());
    ASSERT_TRUE(settled());
    // The id test leaves out separators and Load Preset, which is not a command and is checked on
    // its own afterwards.
    for (const auto menu_item : {MenuItem::File, MenuItem::Edit, MenuItem::Transport, MenuItem::View, MenuItem::Help})
        for (const auto& item : menu(menu_item))
            if (item.id > 0)
            {
                EXPECT_FALSE(item.enabled) << item.id;
            }
    EXPECT_TRUE(presetsEntry().enabled);
    for (const auto& item : walk(presetsSubmenu()))
        EXPECT_TRUE(item.enabled);

    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageResumeAllCommands());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(menu(MenuItem::File)[0].enabled);
}

// A synchronous delivery on another thread (as after the message loop has
// ended) must not touch the menus there.
TEST_F(KvMenuBarTest, AMessageDeliveredOnAnotherThreadIsLoggedAndSkipped)
{
    KV::Test::KvLogCapture log;
    const auto before = menu(MenuItem::Edit).size();
    {
        KV::Test::KvBoundedThread other([] {
            // A message on the stack is enough, as the synchronous post delivers it before
            // returning.
            KvMenuBar::MessagePresetsChanged message{
                Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType>{KV::Preset::PresetsChangedType::PresetAdded},
                KV::Util::KvUuid{}};
            KvMessageHandler::postMessageSync(&message);
        });
        // The log is read only after the thread has finished, so the entry is already there if it
        // was written at all.
        ASSERT_TRUE(other.waitFor(std::chrono::seconds(10)));
    }
    EXPECT_TRUE(log.contains("PresetsChanged delivered outside the message thread; the menus are not rebuilt."));
    EXPECT_EQ(menu(MenuItem::Edit).size(), before);
}

TEST_F(KvMenuBarTest, ChoosingAPresetAppliesItUnlessTheProjectDataIsBusyOrThePresetIsGone)
{
    const auto wide = addPreset(PresetType::User, "Wide");
    setBasicWidth(0.08);
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        // Stores the current settings in the preset, so Wide now carries 0.08. The read access
        // ends with this block because the next call needs write access.
        ASSERT_EQ(presetHandler().modifyPreset(wide, KV::Preset::ModifyType::Settings), KV::Preset::Result::Ok);
    }
    // Moves the project away from the preset's value so the outcome is visible: 0.05 means nothing
    // was applied, 0.08 means Wide was.
    setBasicWidth(0.05);
    KV::Test::KvLogCapture log;

    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        ASSERT_TRUE(choosePreset("Wide"));
        EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
    }
    // Read after the writer's block has ended, as basicWidth needs the lock itself.
    EXPECT_DOUBLE_EQ(basicWidth(), 0.05) << "busy: the settings stay";

    ASSERT_TRUE(choosePreset("Wide"));
    EXPECT_DOUBLE_EQ(basicWidth(), 0.08);
    EXPECT_TRUE(log.contains("preset applied"));

    // An item built before its preset was deleted applies nothing.
    setBasicWidth(0.05);
    const auto stale = presetsSubmenu();
    // The front preset is Wide: SetUp removed all user presets and this test added just one.
    presetHandler().deletePreset(presetHandler().getPresets(PresetType::User).front());
    for (juce::PopupMenu::MenuItemIterator it(stale); it.next();)
        if (it.getItem().text == "Wide")
            it.getItem().action();
    EXPECT_DOUBLE_EQ(basicWidth(), 0.05);
    EXPECT_TRUE(log.contains("The preset Wide no longer exists; it is not applied."));
    // Still the single entry from the busy attempt, so neither the successful choice nor the stale
    // item ran into the lock.
    EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
}

TEST(KvMenuItemMapTest, KeepsTheFirstRecordOfAnIdAndAnswersAMissingIdWithAnEmptyRecord)
{
    KV::UI::KvMenuItemMap map;
    // A key code of 0 means no shortcut, so this record gets no default key press.
    map.addItem(Id::ProjectNew, "New", "new project", 0, 0, {});
    map.addItem(Id::ProjectNew, "Other", "", 0, 65, juce::ModifierKeys::commandModifier);
    map.addItem(Id::ProjectOpen, "Open", "", juce::ApplicationCommandInfo::isTicked, 65,
                juce::ModifierKeys::commandModifier);
    EXPECT_EQ(map.getItem(Id::ProjectNew).shortName, "New");
    // Had the second record replaced or merged into the first, its key 65 would appear here.
    EXPECT_TRUE(map.getItem(Id::ProjectNew).defaultKeypresses.isEmpty());
    EXPECT_EQ(map.getItem(Id::ProjectOpen).categoryName, "menu");
    EXPECT_EQ(map.getItem(Id::ProjectOpen).flags, juce::ApplicationCommandInfo::isTicked);
    ASSERT_EQ(map.getItem(Id::ProjectOpen).defaultKeypresses.size(), 1);
    EXPECT_EQ(map.getItem(Id::ProjectOpen).defaultKeypresses[0],
              juce::KeyPress(65, juce::ModifierKeys::commandModifier, 0));

    KV::Util::KvTemporaryAssertionModeChanger mode(KV::Util::KvAssertionControl::AssertionMode::AssertionsEnabled);
    KV::Test::KvLogCapture log;
    // The explicit reference return type matters: a copy would make the write to the record below
    // meaningless.
    const auto missing_item = [&map]() -> juce::ApplicationCommandInfo&
    {
        // Lives for one lookup, so the expected failed check is limited to this call.
        const KV::Test::KvExpectedFailedChecks expected("Command identifier not found in registered menu items");
        return map.getItem(Id::ProjectSave);
    };
    auto& missing = missing_item();
    EXPECT_TRUE(log.contains("!\"Command identifier not found in registered menu items\""));
    EXPECT_EQ(missing.commandID, 0);
    // Writes through the reference into the record that answers a miss. Registered entries must
    // not change, and the next miss must return it blank again.
    missing.shortName = "scribbled";
    EXPECT_EQ(map.getItem(Id::ProjectNew).shortName, "New") << "no entry was handed out";
    EXPECT_EQ(missing_item().shortName, "") << "the empty record is empty again";
}
} // namespace

