/*
 * Checks that the debug settings panel, and the dialog window around it, follow the settings
 * record. A test builds a record, puts a panel over it (alone or inside PanelWindow), changes a
 * switch or the record, and reads back rows, sizes and pixels. On a change the rows are rebuilt by
 * a task on the message loop, so a test has to pump the loop between the change and its checks.
 * The record is declared before the panel, because the panel works on it by reference and must not
 * outlive it.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ProjectSettings/KvDebugSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Controls/KvRotaryRow.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Windows/ApplicationSettings/KvDebugSettingsComponent.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"

namespace
{
using KV::UI::KvDebugSettingsComponent;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using KvDebugSettingsComponentTest = KV::Test::KvUITest;

// Runs everything queued on the message loop before it: a task posted earlier
// has run (or was never posted) once this returns true.
bool drainMessageLoop()
{
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    return KV::Test::pumpMessageLoopUntil([&reached] { return reached; });
}

// The panel in the window the layout settings dialog shows it in: modal,
// owning the panel and following its size.
struct PanelWindow
{
    explicit PanelWindow(KV::Data::KvDebugSettings& settings)
    {
        // A plain pointer, because setOwned below passes ownership on to the dialog window.
        // Deleting it here as well would free the panel twice.
        auto* content = new KvDebugSettingsComponent(settings);
        panel = content;
        content->setSize(400, 250);
        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned(content);
        options.dialogTitle = "Debug Settings";
        options.dialogBackgroundColour =
            InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getColour(KV::UI::Style::ColourId{6});
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        // launchAsync returns while the dialog is still open, so the test can go on working with
        // it. The window deletes itself once it is dismissed, which is why it is held in a
        // SafePointer.
        window = options.launchAsync();
        window->setTopLeftPosition(30, 30);
        KV::Test::pumpMessageLoopUntil([this] { return window->isShowing(); });
    }
    ~PanelWindow()
    {
        // The pointer is null if the window was dismissed and has deleted itself. Otherwise
        // deleting the window here takes the owned panel with it.
        if (window != nullptr)
            delete window.getComponent();
    }

    KV::UI::KvSwitchControl& switchRow(int index)
    {
        // The index has to name a switch row: for another kind of row the cast gives null and must
        // not be dereferenced. While the fragment is on, rows 4 to 6 are rotary rows and belong to
        // rotaryRow.
        return *dynamic_cast<KV::UI::KvSwitchControl*>(panel->group().getControl(index));
    }
    KV::UI::KvRotaryRow& rotaryRow(int index)
    {
        return *dynamic_cast<KV::UI::KvRotaryRow*>(panel->group().getControl(index));
    }
    void clickSwitch(int index)
    {
        auto& button = switchRow(index).switchButton();
        KV::Test::clickMouse(button, button.getLocalBounds().getCentre());
    }

    // Both pointers turn null when their component is deleted, whoever deletes it.
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component::SafePointer<KvDebugSettingsComponent> panel;
};

// Gives the names in row order. A control of neither type adds no name, so it shows up in a
// comparison as a missing entry.
juce::StringArray rowNames(KvDebugSettingsComponent& panel)
{
    juce::StringArray names;
    for (int i = 0; i < panel.group().getNumControls(); ++i)
    {
        auto* control = panel.group().getControl(i);
        if (auto* row = dynamic_cast<KV::UI::KvSwitchControl*>(control))
            names.add(row->nameLabel().getText());
        else if (auto* rotary = dynamic_cast<KV::UI::KvRotaryRow*>(control))
            names.add(rotary->nameLabel().getText());
    }
    return names;
}

// Five rows at 400 x 250; the fragment switch adds the three fragment rows
// (with the record's defaults) and the panel and its window grow to 360; off
// again they go. Other switches rebuild nothing.
TEST_F(KvDebugSettingsComponentTest, TheFragmentSwitchAddsItsRowsAndResizesPanelAndWindow)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Data::KvDebugSettings settings;
    PanelWindow shown(settings);
    auto& panel = *shown.panel;
    const juce::StringArray five{"Bypass Geometric/Dynamic Tracing", "Bypass Pre/Post Processing",
                                 "Write Concentric Groove", "Write Groove Fragment w/o Lead In/Out",
                                 "Export Equidistant Groove Format (macOS only!)"};
    EXPECT_EQ(rowNames(panel).joinIntoString("|"), five.joinIntoString("|"));
    // A margin of 20 on every side: 400 - 40 = 360 wide and 250 - 40 = 210 high.
    EXPECT_EQ(panel.group().getBounds(), juce::Rectangle<int>(20, 20, 360, 210));
    EXPECT_EQ(shown.window->getContentComponent()->getHeight(), 250);

    // A switch outside the fragment rebuilds nothing: the row objects stay.
    auto* first_row = panel.group().getControl(0);
    shown.clickSwitch(0);
    // Drained before the pointers are compared: a rebuild posted by the click would still be
    // queued here, and the old row would pass the check.
    ASSERT_TRUE(drainMessageLoop());
    EXPECT_TRUE(settings.m_debug_bypass_tracing.get());
    EXPECT_EQ(panel.group().getControl(0), first_row);

    shown.clickSwitch(3);
    // The rows arrive through the message loop, so the test waits for the count, 5 + 3 = 8,
    // instead of reading it straight after the click.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return panel.group().getNumControls() == 8; }));
    EXPECT_TRUE(settings.m_debug_write_groove_fragment.get());
    // The fragment rows stand directly behind their switch at index 3, which moves the export row
    // from index 4 to index 7.
    const juce::StringArray eight{five[0], five[1], five[2], five[3], "Groove Start Diameter", "Groove Pitch",
                                  "Groove Count", five[4]};
    EXPECT_EQ(rowNames(panel).joinIntoString("|"), eight.joinIntoString("|"));
    EXPECT_EQ(panel.getBounds().getWidth(), 400);
    EXPECT_EQ(panel.getHeight(), 360);
    // The group ends at 20 + 315 = 335, which leaves 25 pixels below it; at height 250 it ends at
    // 230 and leaves 20.
    EXPECT_EQ(panel.group().getBounds(), juce::Rectangle<int>(20, 20, 360, 315));
    EXPECT_EQ(shown.window->getContentComponent()->getHeight(), 360);
    EXPECT_EQ(shown.window->getHeight(), 360 + shown.window->getContentComponentBorder().getTopAndBottom())
        << "the window follows the panel";
    EXPECT_EQ(shown.rotaryRow(4).valueLabel().getText(), "200");
    EXPECT_EQ(shown.rotaryRow(4).unitLabel().getText(), "mm");
    EXPECT_EQ(shown.rotaryRow(5).valueLabel().getText(), "100.0");
    EXPECT_EQ(shown.rotaryRow(5).unitLabel().getText(), juce::String::fromUTF8("\xC2\xB5m"));
    EXPECT_EQ(shown.rotaryRow(6).valueLabel().getText(), "10");
    EXPECT_EQ(shown.rotaryRow(6).unitLabel().getText(), "revolutions (0 == auto)");
    EXPECT_EQ(shown.rotaryRow(6).unitLabel().getWidth(), 100);

    const auto origin = panel.getScreenPosition();
    // The label's bounds are relative to its row. Adding the positions of row, group and panel in
    // turn gives the rectangle in screen coordinates, which is what the screenshot is read with.
    const auto unit = shown.rotaryRow(6).unitLabel().getBounds() + shown.rotaryRow(6).getPosition() +
                      panel.group().getPosition() + origin;
    // Height 355 lies inside a panel of 360 but outside one of 250, so the panel colour there
    // proves that the growth has reached the screen and not just the component.
    const juce::Image tall = KV::Test::captureRootWindowWhen([&](const juce::Image& shot)
        { return KV::Test::isNearColour(shot.getPixelAt(origin.x + 5, origin.y + 355), juce::Colour(0xFF1C1C1C)) &&
                 KV::Test::areaHoldsColour(shot, unit, juce::Colours::white, 90); });
    ASSERT_TRUE(tall.isValid());
    KV::Test::writeArtefact(tall, "debug_layout_panel_360.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(tall, unit, juce::Colours::white, 90)) << "the count's unit text";
    KV_EXPECT_PIXEL(tall, origin.x + 5, origin.y + 355, 0xFF1C1C1C);

    shown.clickSwitch(3);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return panel.group().getNumControls() == 5; }));
    EXPECT_EQ(rowNames(panel).joinIntoString("|"), five.joinIntoString("|"));
    EXPECT_EQ(panel.getHeight(), 250);
    EXPECT_EQ(shown.window->getContentComponent()->getHeight(), 250);

    // getBounds returns a copy, so removeFromTop cuts the title strip from that copy and leaves
    // the group as it is.
    const auto title = panel.group().getBounds().removeFromTop(20) + panel.getScreenPosition();
    // Height 300 lies inside the tall panel and 50 pixels below the shrunk one, so this point
    // tells the two states apart.
    const auto below = panel.getScreenPosition() + juce::Point<int>(5, 300);
    // Shrunk: below the panel the root window (black) shows again.
    const juce::Image small = KV::Test::captureRootWindowWhen([&](const juce::Image& shot)
        { return KV::Test::isNearColour(shot.getPixelAt(below.x, below.y), juce::Colours::black); });
    KV::Test::writeArtefact(small, "debug_layout_panel_250.png");
    KV_EXPECT_PIXEL(small, below.x, below.y, 0xFF000000);
    EXPECT_TRUE(KV::Test::areaHoldsColour(small, title, juce::Colour(0xff79c4e4), 40)) << "the group title";
}

// The record says the fragment is on: eight rows from the start.
TEST_F(KvDebugSettingsComponentTest, AFragmentAlreadyOnOpensWithEightRows)
{
    KV::Data::KvDebugSettings settings;
    // Set before the panel exists and without a notification, so the eight rows must come from
    // building the panel; nothing is pumped in this test.
    ASSERT_TRUE(settings.m_debug_write_groove_fragment.set(true, ChangeOptions::None, ChangeSource::Setter));
    KvDebugSettingsComponent panel(settings);
    // Asks for 250 and still ends at 360: the height follows from the rows, not from the size the
    // caller sets.
    panel.setSize(400, 250);
    EXPECT_EQ(panel.group().getNumControls(), 8);
    EXPECT_EQ(panel.getHeight(), 360);
}

// The window is closed while the rebuild its fragment switch asked for is
// still queued: the task finds the panel gone and touches nothing.
TEST_F(KvDebugSettingsComponentTest, AWindowClosedWithARebuildQueuedIsNotTouchedByIt)
{
    KV::Data::KvDebugSettings settings;
    auto shown = std::make_unique<PanelWindow>(settings);
    {
        // Lives until the closing brace, so it is in place during the set call and gone before the
        // window is closed.
        KV::Data::KvNotificationChangeInfo layout_dialog(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);
        ASSERT_TRUE(settings.m_debug_write_groove_fragment.set(true, ChangeOptions::SendNotification,
                                                                ChangeSource::Setter));
    }
    // The loop is not pumped between the set call and this line; otherwise the rebuild would run
    // while the panel still exists and the test would miss its case.
    shown.reset();
    ASSERT_TRUE(drainMessageLoop());
    EXPECT_TRUE(settings.m_debug_write_groove_fragment.get());
}
} // namespace
