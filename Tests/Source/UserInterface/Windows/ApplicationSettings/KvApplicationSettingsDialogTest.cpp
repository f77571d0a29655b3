#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Windows/ApplicationSettings/KvApplicationSettingsDialog.h"

namespace
{
using KV::Data::KvDisplayUnits;
using KV::ProjectHandling::AccessType;
using KV::UI::KvApplicationSettingsDialog;
using DisplayUnitsDropdown = KV::UI::KvDropdownControl<decltype(KV::Data::KvGeneralSettings::m_display_units)>;

// A file's bytes, or nothing when it does not exist.
std::optional<juce::MemoryBlock> bytesOf(const juce::File& file)
{
    if (!file.existsAsFile())
        return std::nullopt;
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

class KvApplicationSettingsDialogTest : public KV::Test::KvUITest
{
protected:
    KvApplicationSettingsDialogTest()
    {
        // The main component's first state entry has taken effect: no job of it runs on when the test ends.
        EXPECT_TRUE(KV::Test::waitUntilMainComponentRests(m_main));
        // Both files as a previous Ok left them.
        KV::Test::withProject(AccessType::Read, [](const auto&) {
            InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->writeApplicationSettingsFile();
        });
        InterfaceManager().getInterface<KV::Audio::KvIAudioDeviceHandler>()->saveAudioDeviceState();
        const auto found = m_components.home().findChildFiles(juce::File::findFiles, true, "app_settings.json");
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty())
            m_settings_file = found[0];
        const auto states = m_components.home().findChildFiles(juce::File::findFiles, true, "audiostate.xml");
        m_state_file = states.isEmpty() ? m_settings_file.getSiblingFile("audiostate.xml") : states[0];
    }
    ~KvApplicationSettingsDialogTest() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    KvApplicationSettingsDialog* open()
    {
        m_launched = KV::Test::KvLaunchedDialog();
        if (!m_launched.open([this] { dialogs().showApplicationSettings(&m_main); }))
            return nullptr;
        return m_launched.content<KvApplicationSettingsDialog>();
    }

    static KV::UI::KvIDialogs& dialogs() { return *InterfaceManager().getInterface<KV::UI::KvIDialogs>(); }

    static KvDisplayUnits storedUnits()
    {
        KvDisplayUnits units = KvDisplayUnits::Metric;
        KV::Test::withProject(AccessType::Read, [&units](const auto& access)
                              { units = access.getApplicationSettingsConst().m_general_settings.m_display_units.get(); });
        return units;
    }

    // Picks Imperial with the keyboard, as a user does in the combo box.
    static void chooseImperial(KvApplicationSettingsDialog& dialog)
    {
        auto* dropdown =
            dynamic_cast<DisplayUnitsDropdown*>(dialog.generalSettingsComponent().userInterfaceGroup().getControl(0));
        ASSERT_NE(dropdown, nullptr);
        KV::Test::pressKey(dropdown->comboBox(), juce::KeyPress(juce::KeyPress::downKey));
        ASSERT_EQ(dropdown->comboBox().getText(), "Imperial");
        EXPECT_EQ(dialog.settings().m_general_settings.m_display_units.get(), KvDisplayUnits::Imperial);
    }

    // The main component shows a reported error in a box over the dialog; the
    // user closes it before going on in the dialog.
    static void dismissErrorBox(const juce::String& text)
    {
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (alert = KV::Test::findAlertWindow()) != nullptr; }));
        EXPECT_EQ(alert->getName(), "Error");
        EXPECT_TRUE(KV::Test::alertMessage(*alert).startsWith(text)) << KV::Test::alertMessage(*alert);
        ASSERT_TRUE(KV::Test::pressButton(*alert, "Ok"));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() == nullptr; }));
    }

    KV::Main::MainComponent m_main;
    KV::Test::KvSettingsMessageRecorder m_messages;
    KV::Test::KvLaunchedDialog m_launched;
    juce::File m_settings_file;
    juce::File m_state_file;
};

// The launcher's window: title, 700 x 450, buttons and tabs at their places,
// the line under the tab bar, commands paused; the General tab first, the
// Audio Device tab on the Null device. Screenshots of both tabs.
TEST_F(KvApplicationSettingsDialogTest, OpensModallyWithBothTabsAtTheirPlaces)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(m_launched.window->getName(), "Application Settings");
    EXPECT_EQ(dialog->getBounds().getWidth(), 700);
    EXPECT_EQ(dialog->getHeight(), 450);
    EXPECT_EQ(dialog->okButton().getBounds(), juce::Rectangle<int>(580, 415, 100, 25));
    EXPECT_EQ(dialog->cancelButton().getBounds(), juce::Rectangle<int>(475, 415, 100, 25));
    EXPECT_EQ(dialog->tabs().getBounds(), juce::Rectangle<int>(20, 20, 660, 385));
    // The tab bar: the style's font 2 (12 points) as the window system sizes
    // it, plus 10; the page sits below it inside the 1-pixel outline and the
    // 20-pixel indent.
    const int depth = static_cast<int>(
                          InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getFont(KV::UI::Style::FontId{2}).getHeight()) +
                      10;
    EXPECT_EQ(dialog->tabs().getTabBarDepth(), depth);
    ASSERT_EQ(dialog->tabs().getNumTabs(), 2);
    EXPECT_EQ(dialog->tabs().getTabNames(), juce::StringArray({"General", "Audio Device"}));
    EXPECT_EQ(dialog->tabs().getTabBackgroundColour(0), juce::Colours::red);
    EXPECT_EQ(dialog->tabs().getTabBackgroundColour(1), juce::Colours::purple);
    EXPECT_EQ(dialog->tabs().getCurrentTabIndex(), 0);
    EXPECT_EQ(dialog->generalSettingsComponent().getBounds(),
              juce::Rectangle<int>(21, depth + 20, 660 - 2 * 21, 385 - depth - 20 - 21));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [] {
            return !InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->isCommandEnabled(
                KV::UI::KvCommandIdentifier::ProjectNew);
        }))
        << "commands pause while it is open";

    // The 2-pixel line under the tab bar, 10 pixels in from each side.
    const auto tabs = dialog->tabs().getScreenPosition();
    const juce::Image general = KV::Test::captureRootWindowWhen([&](const juce::Image& shot)
        { return KV::Test::isNearColour(shot.getPixelAt(tabs.x + 300, tabs.y + depth + 1), juce::Colour(0xFF808080)); });
    ASSERT_TRUE(general.isValid());
    KV::Test::writeArtefact(general, "application_settings_general.png");
    KV_EXPECT_PIXEL(general, tabs.x + 300, tabs.y + depth + 1, 0xFF808080);
    KV_EXPECT_PIXEL(general, tabs.x + 5, tabs.y + depth + 1, 0xFF1C1C1C);
    KV_EXPECT_PIXEL(general, tabs.x + 300, tabs.y + depth + 4, 0xFF1C1C1C);
    const auto group_title = dialog->generalSettingsComponent().userInterfaceGroup().getScreenBounds().removeFromTop(20);
    EXPECT_TRUE(KV::Test::areaHoldsColour(general, group_title, juce::Colour(0xff79c4e4), 40)) << "the group title";

    auto& audio_tab = *dialog->tabs().getTabbedButtonBar().getTabButton(1);
    KV::Test::clickMouse(audio_tab);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return dialog->tabs().getCurrentTabIndex() == 1; }));
    EXPECT_TRUE(dialog->audioDeviceSelector().isShowing());
    bool null_device_shown = false;
    std::function<void(juce::Component&)> look = [&](juce::Component& component)
    {
        if (auto* combo = dynamic_cast<juce::ComboBox*>(&component))
            null_device_shown = null_device_shown || combo->getText().contains("Null");
        for (auto* child : component.getChildren())
            look(*child);
    };
    look(dialog->audioDeviceSelector());
    EXPECT_TRUE(null_device_shown);
    const auto page = dialog->audioDeviceSelector().getScreenBounds();
    const juce::Image audio = KV::Test::captureRootWindowWhen([&](const juce::Image& shot) { return KV::Test::areaHoldsColour(shot, page, juce::Colours::white, 80); });
    KV::Test::writeArtefact(audio, "application_settings_audio.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(audio, page, juce::Colours::white, 80)) << "the device selector's texts";

    KV::Test::clickMouse(dialog->cancelButton());
    EXPECT_EQ(m_launched.waitClosed(), 2);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [] {
            return InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->isCommandEnabled(
                KV::UI::KvCommandIdentifier::ProjectNew);
        }))
        << "commands resume";
}

// Ok (Return) stores the copy, rewrites the settings file, reports DisplayUnits once
// (under ProjectData_General), posts one ApplicationSettingsChanged and closes.
TEST_F(KvApplicationSettingsDialogTest, OkStoresTheCopyWritesTheFileAndAnnouncesItOnce)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const auto before = bytesOf(m_settings_file);
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    chooseImperial(*dialog);
    EXPECT_EQ(storedUnits(), KvDisplayUnits::Metric) << "only the copy changed";
    KV::Test::KvNotificationRecorder notifications;
    // Return is Ok's key: a real key press, as button shortcuts read the
    // keyboard's state.
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_launched.window, {"Return"}));
    EXPECT_EQ(m_launched.waitClosed(), 1);
    EXPECT_EQ(storedUnits(), KvDisplayUnits::Imperial);
    EXPECT_NE(bytesOf(m_settings_file), before);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_EQ(m_messages.application_settings_changed, 1);
    ASSERT_EQ(notifications.count(KV::Data::ItemId::DisplayUnits), 1);
    for (const auto& entry : notifications.m_entries)
    {
        if (entry.item == KV::Data::ItemId::DisplayUnits)
        {
            EXPECT_EQ(entry.action, KV::Data::KvNotificationAction::ProjectData_General);
        }
    }
}

// Another thread holds the project data: Ok returns at once with error 207
// and stores nothing; the dialog stays open with its copy, and a later Ok
// goes through.
TEST_F(KvApplicationSettingsDialogTest, OkWhileTheProjectDataIsBusyKeepsTheDialogOpen)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    chooseImperial(*dialog);
    {
        KV::Test::KvProjectDataLockHolder reader(AccessType::Read);
        ASSERT_TRUE(reader.isHeld());
        KV::Test::KvLogCapture log;
        KV::Test::clickMouse(dialog->okButton());
        EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
        EXPECT_NE(m_launched.window, nullptr);
        EXPECT_FALSE(m_launched.result->hasResult());
        EXPECT_EQ(storedUnits(), KvDisplayUnits::Metric);
        EXPECT_EQ(dialog->settings().m_general_settings.m_display_units.get(), KvDisplayUnits::Imperial);
    }
    dismissErrorBox("An internal error has occurred.");
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_EQ(m_messages.application_settings_changed, 0);
    KV::Test::clickMouse(dialog->okButton());
    EXPECT_EQ(m_launched.waitClosed(), 1);
    EXPECT_EQ(storedUnits(), KvDisplayUnits::Imperial);
}

// The settings file cannot be written: the stored settings already hold the
// copy, so their change is announced all the same (one message), the write
// error (54) is reported, the old file stays and the dialog stays open.
TEST_F(KvApplicationSettingsDialogTest, AnUnwritableSettingsFileStillAnnouncesTheStoredChange)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const auto settings_before = bytesOf(m_settings_file);
    const auto state_before = bytesOf(m_state_file);
    ASSERT_TRUE(settings_before.has_value());
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    chooseImperial(*dialog);
    KvSafeFileWriter::setWriteLimitForTesting(1);
    KV::Test::KvLogCapture log;
    KV::Test::clickMouse(dialog->okButton());
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_GE(log.count("(Code:54)"), 1);
    EXPECT_EQ(m_messages.application_settings_changed, 1);
    EXPECT_EQ(storedUnits(), KvDisplayUnits::Imperial);
    EXPECT_EQ(bytesOf(m_settings_file), settings_before) << "the previous file is intact";
    EXPECT_EQ(bytesOf(m_state_file), state_before) << "the device state is not saved";
    EXPECT_NE(m_launched.window, nullptr);
    EXPECT_FALSE(m_launched.result->hasResult());
    dismissErrorBox("");

    KvSafeFileWriter::setWriteLimitForTesting(-1);
    KV::Test::clickMouse(dialog->okButton());
    EXPECT_EQ(m_launched.waitClosed(), 1);
    EXPECT_NE(bytesOf(m_settings_file), settings_before);
}

struct WayOut
{
    const char* how;
    int result;
};

// Cancel, Escape, the window's close button and CloseDialog for id 3 write
// nothing and post nothing; CloseDialog for another id leaves it open.
TEST_F(KvApplicationSettingsDialogTest, EveryWayOutButOkLeavesSettingsAndFilesAsTheyWere)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const WayOut ways[] = {{"Cancel", 2}, {"Escape", 0}, {"close button", 0}, {"CloseDialog", 2}};
    const auto settings_before = bytesOf(m_settings_file);
    const auto state_before = bytesOf(m_state_file);
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.how);
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        chooseImperial(*dialog);
        const juce::String how(way.how);
        if (how == "Cancel")
            KV::Test::clickMouse(dialog->cancelButton());
        else if (how == "Escape")
            KV::Test::pressKey(*m_launched.window, juce::KeyPress(juce::KeyPress::escapeKey));
        else if (how == "close button")
            m_launched.window->closeButtonPressed();
        else
        {
            KV::Test::postCloseDialog(KV::UI::KvDialogId::AnalysisSettings);
            ASSERT_TRUE(KV::Test::deliverPendingMessages());
            EXPECT_NE(m_launched.window, nullptr) << "another dialog's id";
            KV::Test::postCloseDialog(KV::UI::KvDialogId::ApplicationSettings);
        }
        EXPECT_EQ(m_launched.waitClosed(), way.result);
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        EXPECT_EQ(storedUnits(), KvDisplayUnits::Metric);
        EXPECT_EQ(bytesOf(m_settings_file), settings_before);
        EXPECT_EQ(bytesOf(m_state_file), state_before);
        EXPECT_EQ(m_messages.application_settings_changed, 0);
    }
}

// The transport as the dialog sees it: playing or not, as the test says. (The
// real controller stops by itself on its next audio block when no disc layout
// is loaded, so it cannot be held playing here.)
class KvTransportStandIn : public KvIAudioController
{
public:
    void prepareToPlay(int, double) override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo&) override {}
    void releaseResources() override {}
    void startPlayback() override { playing = true; }
    void stopPlayback() override { playing = false; }
    bool isPlaying() override { return playing; }
    void setPlayAnalogPreview(bool) override {}
    void setMuted(bool) override {}
    bool isMuted() override { return false; }
    void setPlayheadPosition(int) override {}
    void offsetPlayheadPosition(int) override {}
    void offsetPlayheadPositionSeconds(double) override {}
    void offsetPlayheadPositionRevolutions(int) override {}
    void stepPlayhead(bool) override {}
    void skipPlayhead(bool) override {}
    void returnToLastPlayPosition() override {}
    int getPlayheadPosition() override { return 0; }
    float getCurrentVUValue(int) override { return 0.0f; }
    float getCurrentPeakHoldValue(int) override { return 0.0f; }

    std::atomic<bool> playing{false};
};

// Opening while playback runs runs the toggle-playback command once (its
// handler, the main component's, stops it); opening while stopped runs none.
TEST_F(KvApplicationSettingsDialogTest, OpeningWhilePlayingStopsPlayback)
{
    KvTransportStandIn transport;
    // In the registry in place of the real controller while the test runs.
    struct Swap
    {
        explicit Swap(KvIAudioController* with) : real(InterfaceManager().getInterface<KvIAudioController>())
        {
            InterfaceManager().removeInterface<KvIAudioController>();
            InterfaceManager().setInterface<KvIAudioController>(with);
        }
        ~Swap()
        {
            InterfaceManager().removeInterface<KvIAudioController>();
            InterfaceManager().setInterface<KvIAudioController>(real);
        }
        KvIAudioController* real;
    } swap(&transport);
    // Playback runs only with audio, where the command is enabled; the empty
    // project the real main component rests in has it disabled.
    using KV::UI::KvCommandIdentifier;
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KV::UI::KvCommandHandler::MessageChangeCommandEnabled(KvCommandIdentifier::TransportTogglePlayback, true));
    auto* commands = InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [commands] { return commands->isCommandEnabled(KvCommandIdentifier::TransportTogglePlayback); }));
    for (const bool playing : {false, true})
    {
        SCOPED_TRACE(playing);
        transport.playing = playing;
        KV::Test::KvLogCapture log;
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(log.count("Executing command TransportTogglePlayback"), playing ? 1 : 0);
        KV::Test::clickMouse(dialog->cancelButton());
        EXPECT_EQ(m_launched.waitClosed(), 2);
        // The commands resume once the closed dialog's message is delivered.
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
    }
}

// The project data is locked for writing elsewhere: error 207, no dialog.
TEST_F(KvApplicationSettingsDialogTest, OpeningWhileTheProjectIsWrittenShowsNoDialog)
{
    KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    KV::Test::KvLogCapture log;
    EXPECT_ANY_THROW(dialogs().showApplicationSettings(&m_main));
    EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
    // The only window shown is the main component's box for the error.
    dismissErrorBox("An internal error has occurred.");
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ(KV::Test::findDialogWindow("Application Settings"), nullptr);
}
} // namespace
