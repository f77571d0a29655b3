#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Control/KvControlBarTestSupport.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Support/UI/KvXServer.h"
#include "UserInterface/Sections/Control/KvPresetControlSection.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::Preset::PresetId;
using KV::Test::KvFakePresetHandler;
using KV::UI::KvPresetControlSection;

constexpr int preset_separator = -1;

// The list as shown: item ids and texts, a separator as preset_separator.
std::vector<std::pair<int, std::string>> listedEntries(juce::ComboBox& combo)
{
    std::vector<std::pair<int, std::string>> entries;
    for (juce::PopupMenu::MenuItemIterator it(*combo.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            entries.emplace_back(preset_separator, "");
        else
            entries.emplace_back(item.itemID, item.text.toStdString());
    }
    return entries;
}

void setProjectPresetId(const PresetId& preset_id)
{
    using namespace KV::ProjectHandling;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(AccessType::Write));
    lock.getAccess().getProjectData().getMetadataRef().m_project_preset_id.set(
        preset_id, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
}

class KvPresetControlSectionTest : public KV::Test::KvUITest
{
protected:
    KvPresetControlSectionTest()
    {
        // The main component's first state entry has taken effect: no job of it runs on when the test ends.
        EXPECT_TRUE(KV::Test::waitUntilMainComponentRests(m_main));
    }

    // The main component's own bar lists the presets when it is built: the
    // service holds them before, as the application's does from its start.
    static KvFakePresetHandler testPresets()
    {
        KvFakePresetHandler presets;
        presets.m_factory = {KvFakePresetHandler::makePreset("Long Play", true, true, true),
                             KvFakePresetHandler::makePreset("Single", true)};
        presets.m_user = {KvFakePresetHandler::makePreset("Mine", false),
                          KvFakePresetHandler::makePreset("Loud", false, false, true)};
        return presets;
    }

    void post(std::uint32_t changes, const PresetId& preset_id)
    {
        KvMessageHandler::postMessageAsync(new KvPresetControlSection::MessagePresetsChanged(
            Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType>(changes), preset_id));
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    void postMetadataChanged()
    {
        KvMessageHandler::postMessageAsync(new KvPresetControlSection::MessageProjectMetadataChanged());
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    // The user's choice of an entry: the list reports it asynchronously.
    void choose(KvPresetControlSection& bar, int item_id)
    {
        bar.getComboBox().setSelectedId(item_id, juce::sendNotificationAsync);
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    const PresetId& id(const KV::Preset::KvPresetPtrVector& list, std::size_t index) { return list[index]->getId(); }

    KvFakePresetHandler m_presets = testPresets();
    KV::Test::KvInterfaceSwap<KV::Preset::KvIPresetHandler> m_presets_swap{&m_presets};
    KV::Main::MainComponent m_main;
};

TEST_F(KvPresetControlSectionTest, ListsFactoryThenUserPresetsAndMarksTheModifiedCurrentOne)
{
    KvPresetControlSection bar;
    // The default preset is current before any project names its own.
    EXPECT_EQ(bar.getCurrentPresetId(), id(m_presets.m_factory, 0));
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 10000);
    const std::vector<std::pair<int, std::string>> expected{
        {10000, "Long Play *"}, {10001, "Single"}, {preset_separator, ""}, {20000, "Mine"}, {20001, "Loud"}};
    EXPECT_EQ(listedEntries(bar.getComboBox()), expected);

    // Without user presets there is no separator.
    m_presets.m_user.clear();
    bar.updatePresets();
    const std::vector<std::pair<int, std::string>> factory_only{{10000, "Long Play *"}, {10001, "Single"}};
    EXPECT_EQ(listedEntries(bar.getComboBox()), factory_only);
    EXPECT_TRUE(m_presets.m_applied.empty());
}

TEST_F(KvPresetControlSectionTest, ReactsToEachKindOfPresetsChange)
{
    struct ChangeCase
    {
        std::uint32_t changes;
        bool refreshes;
        bool selects_payload;
    };
    // A change set passes a reaction when it holds nothing outside the
    // reaction's flags: list changes {1, 2, 4, 8, 32}, applied {64}, added {1}.
    const std::vector<ChangeCase> cases{{1, true, true},    {2, true, false},  {4, true, false},
                                        {8, true, false},   {32, true, false}, {39, true, false},
                                        {64, true, true},   {16, false, false}, {39 | 64, false, false},
                                        {0, true, true}};
    for (const auto& entry : cases)
    {
        m_presets.m_user.resize(2);
        KvPresetControlSection bar;
        const PresetId before = bar.getCurrentPresetId();
        // A preset the bar can list only after a refresh; the payload names it.
        m_presets.m_user.push_back(KvFakePresetHandler::makePreset("Fresh", false));
        const PresetId fresh = id(m_presets.m_user, 2);
        post(entry.changes, fresh);
        const auto entries = listedEntries(bar.getComboBox());
        const bool listed = !entries.empty() && entries.back() == std::make_pair(20002, std::string("Fresh"));
        EXPECT_EQ(listed, entry.refreshes) << "changes " << entry.changes;
        EXPECT_EQ(bar.getCurrentPresetId(), entry.selects_payload ? fresh : before) << "changes " << entry.changes;
        if (entry.selects_payload)
        {
            EXPECT_EQ(bar.getComboBox().getSelectedId(), 20002) << "changes " << entry.changes;
        }
        EXPECT_TRUE(m_presets.m_applied.empty()) << "changes " << entry.changes;
    }
}

// A change delivered on another thread (a synchronous send from there) leaves
// the list as it was: only the message thread touches the list box. The same
// change on the message thread lists the new preset.
TEST_F(KvPresetControlSectionTest, AChangeDeliveredOnAnotherThreadLeavesTheListAlone)
{
    KvPresetControlSection bar;
    const auto before = listedEntries(bar.getComboBox());
    const PresetId before_id = bar.getCurrentPresetId();
    m_presets.m_user.push_back(KvFakePresetHandler::makePreset("Fresh", false));
    const PresetId fresh = id(m_presets.m_user, 2);
    KV::Test::KvLogCapture log;
    {
        KV::Test::KvBoundedThread other(
            [&fresh]
            {
                KvPresetControlSection::MessagePresetsChanged message(
                    Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType>(1u), fresh);
                KvMessageHandler::postMessageSync(&message);
            });
        ASSERT_TRUE(other.waitFor(std::chrono::seconds(10)));
    }
    EXPECT_EQ(listedEntries(bar.getComboBox()), before);
    EXPECT_EQ(bar.getCurrentPresetId(), before_id);
    EXPECT_TRUE(log.contains("PresetsChanged delivered outside the message thread; the preset list is not updated."));

    post(1, fresh);
    EXPECT_EQ(bar.getCurrentPresetId(), fresh);
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 20002);
}

TEST_F(KvPresetControlSectionTest, AChoiceIsAppliedOnceUnderTheWriteLockAndNotWhileTheProjectIsBusy)
{
    KvPresetControlSection bar;
    choose(bar, 10001);
    ASSERT_EQ(m_presets.m_applied.size(), 1u);
    EXPECT_EQ(m_presets.m_applied[0], id(m_presets.m_factory, 1));
    EXPECT_TRUE(m_presets.m_lock_held_when_applied[0]);
    EXPECT_EQ(bar.getCurrentPresetId(), id(m_presets.m_factory, 1));

    // The current entry again applies nothing.
    choose(bar, 10001);
    EXPECT_EQ(m_presets.m_applied.size(), 1u);

    {
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        choose(bar, 20000);
        EXPECT_EQ(m_presets.m_applied.size(), 1u) << "the message thread never waits for the lock";
        EXPECT_EQ(bar.getComboBox().getSelectedId(), 20000) << "the choice stays shown";
        EXPECT_EQ(bar.getCurrentPresetId(), id(m_presets.m_factory, 1));
    }
}

TEST_F(KvPresetControlSectionTest, FollowsTheProjectsPresetAndNeverAppliesOneOnItsOwn)
{
    KvPresetControlSection bar;
    setProjectPresetId(id(m_presets.m_user, 0));
    postMetadataChanged();
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 20000);
    EXPECT_EQ(bar.getCurrentPresetId(), id(m_presets.m_user, 0));

    // A project from elsewhere names a preset this machine does not list:
    // nothing is shown chosen, and refilling the list applies nothing.
    const PresetId unknown;
    setProjectPresetId(unknown);
    postMetadataChanged();
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 0);
    EXPECT_EQ(bar.getCurrentPresetId(), unknown);
    post(2, PresetId::null());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_presets.m_applied.empty());
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 0);

    // The same when the project's own preset is deleted.
    setProjectPresetId(id(m_presets.m_user, 1));
    postMetadataChanged();
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 20001);
    m_presets.m_user.pop_back();
    post(2, PresetId::null());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_presets.m_applied.empty());
    EXPECT_EQ(bar.getComboBox().getSelectedId(), 0);
}

// The project's preset is named with the changed mark it has, whichever
// preset was current before.
TEST_F(KvPresetControlSectionTest, NamesTheProjectsPresetMarkedExactlyWhenItsSettingsDiffer)
{
    KvPresetControlSection bar;
    ASSERT_EQ(listedEntries(bar.getComboBox()).front(), std::make_pair(10000, std::string("Long Play *")));

    struct Case
    {
        std::size_t user_index;
        std::vector<std::pair<int, std::string>> entries;
    };
    const Case cases[] = {
        {1, {{10000, "Long Play"}, {10001, "Single"}, {preset_separator, ""}, {20000, "Mine"}, {20001, "Loud *"}}},
        {0, {{10000, "Long Play"}, {10001, "Single"}, {preset_separator, ""}, {20000, "Mine"}, {20001, "Loud"}}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.user_index);
        setProjectPresetId(id(m_presets.m_user, c.user_index));
        postMetadataChanged();
        EXPECT_EQ(listedEntries(bar.getComboBox()), c.entries);
        EXPECT_EQ(bar.getComboBox().getSelectedId(), 20000 + static_cast<int>(c.user_index));
    }
    EXPECT_TRUE(m_presets.m_applied.empty());
}

// A project busy when its preset changed (a load holds it) is read again at
// the next presets change, which entering DiscLayout always brings.
TEST_F(KvPresetControlSectionTest, APresetChangeOfABusyProjectIsReadAtTheNextPresetsChange)
{
    KvPresetControlSection bar;
    setProjectPresetId(id(m_presets.m_user, 0));
    postMetadataChanged();
    ASSERT_EQ(bar.getCurrentPresetId(), id(m_presets.m_user, 0));
    setProjectPresetId(id(m_presets.m_user, 1));
    {
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        postMetadataChanged();
        EXPECT_EQ(bar.getCurrentPresetId(), id(m_presets.m_user, 0)) << "the message thread never waits for the lock";
    }
    post(8, PresetId::null());
    EXPECT_EQ(bar.getCurrentPresetId(), id(m_presets.m_user, 1));
    EXPECT_EQ(bar.getComboBox().getText().toStdString(), "Loud *");
    EXPECT_TRUE(m_presets.m_applied.empty());
}

TEST_F(KvPresetControlSectionTest, LaysOutAcrossTheWidth)
{
    KvPresetControlSection bar;
    bar.setBounds(0, 0, 400, 35);
    // Layout settings button, list, save and edit buttons: 25 + 5 + 310 + 5 + 25 + 5 + 25 = 400.
    const std::vector<juce::Rectangle<int>> expected{{30, 5, 310, 24}, {0, 5, 25, 25}, {345, 5, 25, 25}, {375, 5, 25, 25}};
    ASSERT_EQ(bar.getNumChildComponents(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar.getChildComponent(i)->getBounds(), expected[static_cast<std::size_t>(i)]) << "child " << i;
}

TEST_F(KvPresetControlSectionTest, ScreenshotOfTheOpenList)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvPresetControlSection bar;
    KV::Test::KvTestWindow window(bar, 400, 35);
    bar.setBounds(0, 0, 400, 35);
    KV::Test::clickMouse(bar.getComboBox());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.getComboBox().isPopupActive(); }));
    // The pop-up lies below the list, over the empty screen; the root window
    // of a bare X server is black.
    const auto below = bar.getComboBox().getScreenBounds().translated(0, 40).withHeight(60);
    const auto menu_background = bar.getComboBox().getLookAndFeel().findColour(juce::PopupMenu::backgroundColourId);
    // Once the pop-up is painted.
    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& image) { return KV::Test::areaHoldsColour(image, below, menu_background, 8); });
    ASSERT_TRUE(screen.isValid());
    const auto shot = screen.getClippedImage({0, 0, 600, 300});
    KV::Test::writeArtefact(shot, "preset-bar.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, below, menu_background, 8));
    bar.getComboBox().hidePopup();
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_presets.m_applied.empty());
}

// The bar's list as a user opens and closes it, the presets listed before the
// main component reads them.
class KvPresetListTest : public KV::Test::KvUITest
{
protected:
    KvPresetListTest()
    {
        m_presets.m_factory = {KvFakePresetHandler::makePreset("Long Play", true, true, true),
                               KvFakePresetHandler::makePreset("Single", true)};
        m_main = std::make_unique<KV::Main::MainComponent>();
        EXPECT_TRUE(KV::Test::waitUntilMainComponentRests(*m_main));
    }

    KvFakePresetHandler m_presets;
    KV::Test::KvInterfaceSwap<KV::Preset::KvIPresetHandler> m_presets_swap{&m_presets};
    std::unique_ptr<KV::Main::MainComponent> m_main;
};

// A preset picked with the mouse: the list closes, and the window beneath it
// shows its own picture again at once, not once the pointer moves on (no
// further X event reaches the program while the test waits).
TEST_F(KvPresetListTest, APickedPresetsListLeavesNothingPaintedOverTheWindowBeneath)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The bar over a stand-in for the waveform, which the open list covers.
    struct KvView : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkolivegreen); }
    };
    struct KvBarOverView : juce::Component
    {
        KvPresetControlSection bar;
        KvView view;
        KvBarOverView()
        {
            setOpaque(true);
            addAndMakeVisible(bar);
            addAndMakeVisible(view);
            bar.setBounds(0, 0, 400, 35);
            view.setBounds(0, 35, 400, 300);
            setSize(400, 335);
        }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } content;
    KV::Test::KvTestWindow window(content, 400, 335);
    auto& combo = content.bar.getComboBox();
    ASSERT_TRUE(KV::Test::clickThroughXServer(combo.getScreenBounds().getCentre()));
    juce::Component* list = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&]
        {
            auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
            list = modal != nullptr && modal->isShowing() && modal != &window ? modal : nullptr;
            return list != nullptr && list->getNumChildComponents() > 1;
        }));
    ASSERT_TRUE(list->getScreenBounds().intersects(content.view.getScreenBounds())) << "the list lies over the view";
    const auto menu_background = combo.getLookAndFeel().findColour(juce::PopupMenu::backgroundColourId);
    const auto list_area = list->getScreenBounds();
    ASSERT_TRUE(KV::Test::captureRootWindowWhen(
                    [&](const juce::Image& screen)
                    {
                        return KV::Test::areaHoldsColour(screen, list_area.withTrimmedTop(list_area.getHeight() / 2),
                                                         menu_background, 8);
                    })
                    .isValid());

    // The second entry, "Single". The list takes no release that comes too
    // soon after it opened: the click is repeated, each once it has been
    // handled, until the list takes one; nothing reaches the program after it.
    struct KvReleases : juce::MouseListener
    {
        int count = 0;
        void mouseUp(const juce::MouseEvent&) override { ++count; }
    } releases;
    juce::Desktop::getInstance().addGlobalMouseListener(&releases);
    const juce::Component::SafePointer<juce::Component> open_list(list);
    const auto entry = list->getChildComponent(1)->getScreenBounds().getCentre();
    const bool picked = KV::Test::pumpMessageLoopUntil(
        [&]
        {
            const int before = releases.count;
            return KV::Test::XServer::fakeClick(entry.x, entry.y) &&
                   KV::Test::pumpMessageLoopUntil([&] { return releases.count > before; }) &&
                   (open_list == nullptr || !open_list->isCurrentlyModal());
        });
    juce::Desktop::getInstance().removeGlobalMouseListener(&releases);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !m_presets.m_applied.empty(); }));
    EXPECT_EQ(m_presets.m_applied, (std::vector<PresetId>{m_presets.m_factory[1]->getId()}));
    const juce::Image screen = KV::Test::captureWhenScreenShows(content.view);
    KV::Test::writeArtefact(screen.getClippedImage(window.getScreenBounds().expanded(20)), "preset-bar-after-pick.png");
    EXPECT_TRUE(KV::Test::showsComponent(screen, content.view)) << "the closed list is still on the screen";
}

// The main window's bar over the real preset service, as a user reopens a
// project saved with another preset than the default one.
class KvPresetBarReopenTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_main = std::make_unique<KV::Main::MainComponent>();
        ASSERT_TRUE(KV::Test::waitUntilMainComponentRests(*m_main));
        for (auto* child : m_main->getChildren())
            if (auto* found = dynamic_cast<KvPresetControlSection*>(child))
                m_bar = found;
        ASSERT_NE(m_bar, nullptr);
    }

    void TearDown() override { EXPECT_TRUE(rests()); }

    // Waits until the state machine has processed the event and everything
    // its processing started has ended and been delivered.
    static ::testing::AssertionResult processed(int send_id)
    {
        if (send_id < 0)
            return ::testing::AssertionFailure() << "not posted";
        auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
        if (!KV::Test::pumpMessageLoopUntil([&] { return machine->getLastProcessedEventSendId() >= send_id; },
                                            std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "event " << send_id << " not processed";
        return rests();
    }

    static ::testing::AssertionResult rests()
    {
        auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
        auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
        using Group = KV::ThreadPool::KvJobGroupId;
        const bool resting = KV::Test::pumpMessageLoopUntil(
            [&]
            {
                for (const auto group : {Group::LoadProject, Group::SaveProjectBundle, Group::GrooveProcessing,
                                         Group::StandAlone})
                    if (pool->hasJobGroup(group))
                        return false;
                return machine->getCurrentState() == StateMachineClient::StateId::DiscLayout &&
                       !machine->hasPendingEvents(true) && !KvMessageHandler::hasPendingMessages();
            },
            std::chrono::seconds(60));
        return resting ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "still busy";
    }

    std::optional<int> listedItem(const std::string& name)
    {
        for (const auto& [item_id, text] : listedEntries(m_bar->getComboBox()))
            if (text == name)
                return item_id;
        return std::nullopt;
    }

    std::string shown() const { return m_bar->getComboBox().getText().toStdString(); }

    std::unique_ptr<KV::Main::MainComponent> m_main;
    KvPresetControlSection* m_bar = nullptr;
};

TEST_F(KvPresetBarReopenTest, AReopenedProjectNamesThePresetItWasSavedWith)
{
    const std::string default_lp = "VMS-80 12\" Default LP (DIN)";
    const std::string long_cut = "VMS-80 12\" Long Cut (DIN)";
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventNewProject>()));
    EXPECT_EQ(shown(), default_lp);

    // The user's choice in the list.
    const auto item = listedItem(long_cut);
    ASSERT_TRUE(item.has_value());
    m_bar->getComboBox().setSelectedId(*item, juce::sendNotificationAsync);
    ASSERT_TRUE(KV::Test::deliverPosted());
    ASSERT_TRUE(rests());
    ASSERT_EQ(shown(), long_cut);

    const juce::File file = m_components.home().getChildFile("long-cut.groove");
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventSaveProject>(
        file, KV::Threading::SynchronizationId::SaveProject)));
    ASSERT_TRUE(file.existsAsFile());
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventNewProject>()));
    ASSERT_EQ(shown(), default_lp);

    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventLoadProject>(
        file, KV::Threading::SynchronizationId::LoadProject)));
    EXPECT_EQ(shown(), long_cut) << "unchanged settings carry no mark";

    // Project Info's Apply announces the metadata again: nothing changes.
    KvMessageHandler::postMessageAsync(new KvPresetControlSection::MessageProjectMetadataChanged());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(shown(), long_cut);
}

// Naming another preset whose settings equal the project's changes only the
// name the project keeps: that is a change of the project like any other, so
// Save writes it and the reopened project names that preset. The preset is
// chosen in the bar, or the current settings are saved as a user preset.
TEST_F(KvPresetBarReopenTest, NamingAPresetWithTheSameSettingsIsAChangeThatSaveKeeps)
{
    using KV::ProjectHandling::ProjectStateFlags;
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    auto* commands = InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    const std::string default_lp = "VMS-80 12\" Default LP (DIN)";
    struct Way
    {
        const char* name;
        std::string preset;
        std::function<void(const std::string&)> name_preset;
    };
    const Way ways[] = {
        {"chosen in the bar", "Same Settings",
         [this](const std::string& preset)
         {
             const auto item = listedItem(preset);
             ASSERT_TRUE(item.has_value());
             m_bar->getComboBox().setSelectedId(*item, juce::sendNotificationAsync);
             ASSERT_TRUE(KV::Test::deliverPosted());
         }},
        {"current settings saved as a user preset", "Kept Settings",
         [commands](const std::string& preset)
         {
             ASSERT_TRUE(commands->executeCommand(KV::UI::KvCommandIdentifier::PresetSave));
             juce::DocumentWindow* window = nullptr;
             ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
                 [&] { return (window = KV::Test::findDialogWindow("Save User Preset")) != nullptr && window->isShowing(); }));
             const auto editors = KV::Test::childrenOfType<juce::TextEditor>(*window->getContentComponent());
             ASSERT_EQ(editors.size(), 1u);
             KV::Test::pressKey(*editors.front(), juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
             KV::Test::typeText(*editors.front(), preset);
             ASSERT_TRUE(KV::Test::pressButton(*window, "Save"));
             ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Save User Preset") == nullptr; }));
         }},
    };
    // A user preset of the default preset's settings, to be chosen.
    KV::Preset::KvPreset::Ptr same;
    ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventNewProject>()));
    ASSERT_EQ(InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>()->addPreset(
                  KV::Preset::PresetType::User, "Same Settings", same),
              KV::Preset::Result::Ok);
    ASSERT_TRUE(rests());

    int file_number = 0;
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventNewProject>()));
        const juce::File file = m_components.home().getChildFile("named" + juce::String(++file_number) + ".groove");
        ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventSaveProject>(
            file, KV::Threading::SynchronizationId::SaveProject)));
        ASSERT_TRUE(state->hasFlags(ProjectStateFlags::IsSaved));
        ASSERT_EQ(shown(), default_lp);

        way.name_preset(way.preset);
        ASSERT_TRUE(rests());
        ASSERT_EQ(shown(), way.preset) << "no mark: the settings are the project's";
        EXPECT_FALSE(state->hasFlags(ProjectStateFlags::IsSaved));

        // Save (Ctrl+S) writes the project into its file.
        ASSERT_TRUE(commands->executeCommand(KV::UI::KvCommandIdentifier::ProjectSave));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return state->hasFlags(ProjectStateFlags::IsSaved); },
                                                   std::chrono::seconds(60)));
        ASSERT_TRUE(rests());
        ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventNewProject>()));
        ASSERT_EQ(shown(), default_lp);
        ASSERT_TRUE(processed(KV::StateMachine::KvPoster::postEventAsync<KV::ProjectHandling::KvEventLoadProject>(
            file, KV::Threading::SynchronizationId::LoadProject)));
        EXPECT_EQ(shown(), way.preset);
    }
}
} // namespace
