/*
 * Drives the window of the four custom record diameters the way a user reaches it, through the
 * layout dialog's record-layout control. The fixture opens the dialog and then the panel, and the
 * tests type into the panel's rows and read the result from the dialog's working copy of the
 * record settings. They cover the texts in both display units, the correction of diameters that
 * are out of order, and the time at which the warning for it appears. A test has to close one
 * panel before it opens the next, because opening waits for exactly one modal window.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "UserInterface/Windows/LayoutSettings/KvAdvancedRecordControls.h"
#include "Source/UserInterface/Windows/LayoutSettings/KvLayoutSettingsTestSupport.h"

namespace
{
using KV::UI::KvAdvancedRecordControls;
using KV::UI::KvLayoutSettingsDialog;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using RecordLayoutControl = KV::UI::KvSegmentedControl<KV::Data::KvSettingsEnumItem<KV::Data::KvRecordLayout>>;

// Row indices in the panel's group, from the outermost diameter to the innermost. The arrays of
// expected texts in the tests use the same order.
constexpr int lead_in_start = 0;
constexpr int program_start = 1;
constexpr int program_end = 2;
constexpr int lock_out = 3;

const char* const check_1 =
    "Lead In Start Diamater needs to be greater than or equal to Program Start Diameter.";
const char* const check_3 = "Program End Diameter needs to be greater than or equal to Lock Out Diameter.";

// Opens the panel and keeps hold of the dialog and the panel's window for the tests. Both members
// are filled by openPanel(), so record() may be used only after it has succeeded.
class KvAdvancedRecordControlsTest : public KV::Test::KvLayoutSettingsTest
{
protected:
    // The layout dialog with a Custom record layout, and the window of the
    // diameters opened through the record-layout control's extra button.
    KvAdvancedRecordControls* openPanel()
    {
        // The layout has to be Custom before the dialog opens, since the extra button clicked
        // further down must be showing.
        changeProject(
            [](auto& project)
            {
                project.m_layout_settings.m_record_settings.m_record_layout.set(
                    KV::Data::KvRecordLayout::Custom, ChangeOptions::SendNotification, ChangeSource::Assignment);
            });
        m_dialog = open();
        if (m_dialog == nullptr)
            return nullptr;
        auto* layout = dynamic_cast<RecordLayoutControl*>(m_dialog->recordGroup().getControl(0));
        if (layout == nullptr || !layout->extraButton().isShowing())
            return nullptr;
        KV::Test::clickMouse(layout->extraButton());
        auto* modal = juce::ModalComponentManager::getInstance();
        // Exactly one modal component is expected, so a panel left open by an earlier step would
        // be mistaken for the new one. That is why the tests wait for m_panel_window to become
        // null before they call this again.
        if (!KV::Test::pumpMessageLoopUntil([modal] { return modal->getNumModalComponents() == 1; }))
            return nullptr;
        m_panel_window = dynamic_cast<juce::DialogWindow*>(modal->getModalComponent(0));
        if (m_panel_window == nullptr)
            return nullptr;
        // Screenshots and simulated input need a window that is on screen and has its native peer,
        // which can come later than the modal state.
        KV::Test::pumpMessageLoopUntil([this]
                                       { return m_panel_window->isShowing() && m_panel_window->getPeer() != nullptr; });
        return dynamic_cast<KvAdvancedRecordControls*>(m_panel_window->getContentComponent());
    }

    // The dialog's working copy, not the project: edits in the panel land here first.
    KV::Data::KvRecordSettings& record() { return m_dialog->layoutSettings().m_record_settings; }

    KvLayoutSettingsDialog* m_dialog = nullptr;
    // Turns null by itself when the window is deleted, which the tests use to wait for the
    // closing.
    juce::Component::SafePointer<juce::DialogWindow> m_panel_window;
};

// The panel's place and its four diameters in millimetres; a screenshot.
// In inches (read at opening): three decimals, typed inches stored in mm.
TEST_F(KvAdvancedRecordControlsTest, ShowsTheDiametersInTheDisplayUnits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_panel_window->getName(), "Custom Record Layout");
    EXPECT_EQ(panel->getWidth(), 350);
    EXPECT_EQ(panel->group().getBounds(), juce::Rectangle<int>(20, 20, 310, 175));
    EXPECT_EQ(panel->okButton().getBounds(), juce::Rectangle<int>(230, 215, 100, 25));
    EXPECT_EQ(panel->getHeight(), 260);
    const char* names[] = {"Lead In Start Diameter", "Program Start Diameter", "Program End Diameter",
                           "Lock Out Diameter"};
    const char* millimetres[] = {"297.6", "292.1", "120.6", "106.4"};
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(rotary(panel->group(), row).nameLabel().getText(), names[row]);
        EXPECT_EQ(rotary(panel->group(), row).valueLabel().getText(), millimetres[row]);
        EXPECT_EQ(rotary(panel->group(), row).unitLabel().getText(), "mm");
    }
    const auto title = panel->group().getScreenBounds().removeFromTop(20);
    juce::Image shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
                                                  { return KV::Test::areaHoldsColour(image, title, juce::Colour(0xff79c4e4), 40); });
    KV::Test::writeArtefact(shot, "custom_record_layout_mm.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, title, juce::Colour(0xff79c4e4), 40));
    KV::Test::clickMouse(panel->okButton());
    // The second openPanel() needs this window gone first.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_panel_window == nullptr; }));

    // The panel reads the units when it opens, so the switch is made while it is closed.
    setDisplayMetric(false);
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isMetric());
    // mm * 5 / 127 with three decimals.
    const char* inches[] = {"11.717", "11.500", "4.748", "4.189"};
    // For example 297.6 * 5 / 127 = 11.7165, shown as 11.717.
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(rotary(panel->group(), row).valueLabel().getText(), inches[row]);
        EXPECT_EQ(rotary(panel->group(), row).unitLabel().getText(), "in");
    }
    shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
                                      { return KV::Test::areaHoldsColour(image, panel->group().getScreenBounds().removeFromTop(20), juce::Colour(0xff79c4e4), 40); });
    KV::Test::writeArtefact(shot, "custom_record_layout_in.png");
    typeInto(panel->group(), lead_in_start, "11.5");
    // 11.5 * 25.4 = 292.1 mm, which is exactly the program start diameter. The lead-in start may
    // equal it, so neither a correction nor an alert follows.
    EXPECT_NEAR(record().m_lead_in_start_diameter.get().value(), 292.1, 1e-9);
    EXPECT_TRUE(m_answers->alerts.empty()) << "equal diameters are in order";
    EXPECT_EQ(m_dialog->closeButton().getButtonText(), "Cancel") << "the diameters are in the dialog's copy";
}

// Custom diameters as a user reads them, in millimetres with one decimal
// and in inches (25.4 mm each) with three, worked out here.
TEST_F(KvAdvancedRecordControlsTest, CustomDiametersShowInTheDisplayUnits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    struct Case
    {
        const char* name;
        std::array<double, 4> diameters; // lead-in start, program start, program end, lock-out
    };
    const Case cases[] = {{"large", {{300.5, 288.9, 125.3, 100.7}}}, {"small", {{175.3, 160.9, 110.1, 95.6}}}};
    // Runs the body once per case and unit. Each round sets the project, opens the panel anew and
    // closes it again, so no round depends on the one before.
    forEachCaseInBothUnits(
        cases,
        [this](const Case& c, bool metric)
        {
            changeProject(
                [&c](auto& project)
                {
                    KV::Test::setRecordDiameters(project.m_layout_settings.m_record_settings,
                                                 KV::Data::KvRecordLayout::Custom, c.diameters);
                });
            auto* panel = openPanel();
            ASSERT_NE(panel, nullptr);
            for (int row = 0; row < 4; ++row)
            {
                const double mm = c.diameters[static_cast<std::size_t>(row)];
                // For example 300.5 mm is shown as "300.5" in metric and as 300.5 / 25.4 =
                // "11.831" in inches.
                EXPECT_EQ(rotary(panel->group(), row).valueLabel().getText(),
                          metric ? juce::String(mm, 1) : juce::String(mm / 25.4, 3))
                    << "row " << row;
                EXPECT_EQ(rotary(panel->group(), row).unitLabel().getText(), metric ? "mm" : "in") << "row " << row;
            }
            KV::Test::clickMouse(panel->okButton());
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_panel_window == nullptr; }));
        });
}

// One edit in the panel and the state it must lead to: the four diameters in the record, the alert
// if there is one, and the row whose text shows the corrected value.
struct OrderCase
{
    const char* name;
    // An edit made before the one under test, to bring the pair close enough. Lock-out 115 would
    // not pass the default program end of 120.6, so that case first sets the program end to 110.
    int set_first_row; // -1: none
    const char* set_first;
    int row;
    const char* typed;
    double lead_in_start, program_start, program_end, lock_out;
    const char* message; // nullptr: no alert
    int corrected_row;
    const char* corrected_shown;
};

// The outer diameter of a pair yields, the user is warned, and the warning
// comes after the rebuild (the rebuilt controls already show the corrected
// value), never inside the notification of the edit.
TEST_F(KvAdvancedRecordControlsTest, DiametersStayInOrderWithAWarningAfterTheRebuild)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The outer value moves even when it is the one typed: 280 for the lead-in start lies below
    // the program start of 292.1 and is raised back to 292.1.
    const OrderCase cases[] = {
        {"program start past lead-in start", -1, "", program_start, "300", 300.0, 300.0, 120.6, 106.4, check_1,
         lead_in_start, "300.0"},
        {"lead-in start inside program start", -1, "", lead_in_start, "280", 292.1, 292.1, 120.6, 106.4, check_1,
         lead_in_start, "292.1"},
        {"lock-out past program end", program_end, "110", lock_out, "115", 297.6, 292.1, 115.0, 115.0, check_3,
         program_end, "115.0"},
        {"equal values", -1, "", program_start, "297.6", 297.6, 297.6, 120.6, 106.4, nullptr, program_start,
         "297.6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case from the record's defaults.
        changeProject([](auto& project) { project.m_layout_settings.m_record_settings = KV::Data::KvRecordSettings(); });
        auto* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        if (c.set_first_row >= 0)
            typeInto(panel->group(), c.set_first_row, c.set_first);
        // Drops whatever the preparing edit may have caused, so that the count below belongs to
        // the edit under test.
        m_answers->alerts.clear();
        // The dispatcher holds propagation back on the thread while a
        // client runs: an alert inside a notification would see that.
        int held_back = -1;
        // Runs at the moment of the alert and returns the text the corrected row shows just then,
        // which is checked later as alert.seen. It captures locals of this round by reference, so
        // it has to be removed before the round ends.
        m_answers->on_alert = [&]
        {
            held_back = KV::Data::KvProjectDataChangePropagationInhibitor::getCurrentThreadInhibitionCount();
            return rotary(panel->group(), c.corrected_row).valueLabel().getText();
        };

        // The edit leaves its follow-up work in the queue, and the two deliveries below carry it
        // out.
        typeWithoutPumping(panel->group(), c.row, c.typed);
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        ASSERT_TRUE(KV::Test::deliverPosted());

        const auto& r = record();
        EXPECT_NEAR(r.m_lead_in_start_diameter.get().value(), c.lead_in_start, 1e-9);
        // The panel's Program Start row is stored as the lead-in end, and the Program End row
        // below as the audio end.
        EXPECT_NEAR(r.m_lead_in_end_diameter.get().value(), c.program_start, 1e-9);
        EXPECT_NEAR(r.m_audio_end_diameter.get().value(), c.program_end, 1e-9);
        EXPECT_NEAR(r.m_lock_out_diameter.get().value(), c.lock_out, 1e-9);
        EXPECT_EQ(rotary(panel->group(), c.corrected_row).valueLabel().getText(), c.corrected_shown);
        if (c.message == nullptr)
            EXPECT_TRUE(m_answers->alerts.empty());
        else
        {
            ASSERT_EQ(m_answers->alerts.size(), 1u);
            const auto& alert = m_answers->alerts[0];
            EXPECT_EQ(alert.icon, 2);
            EXPECT_EQ(alert.title, "Invalid Diameter Value");
            EXPECT_EQ(alert.message, c.message);
            EXPECT_EQ(alert.button, "Ok");
            EXPECT_EQ(alert.seen, c.corrected_shown) << "shown once the controls were rebuilt";
            // held_back starts at -1, so 0 also proves that the alert callback ran.
            EXPECT_EQ(held_back, 0) << "not inside a change notification";
        }
        // The callback refers to locals of this round and must not outlive them.
        m_answers->on_alert = nullptr;
        KV::Test::pressKey(panel->okButton(), juce::KeyPress(juce::KeyPress::returnKey));
        // Ends the modal state directly if the Return key has not already closed the window.
        if (m_panel_window != nullptr)
            m_panel_window->exitModalState(1);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_panel_window == nullptr; }));
        // Closes the dialog without applying, so the edited copy does not reach the project before
        // the next case.
        KV::Test::clickMouse(m_dialog->closeButton());
    }
}

// The window closed while the rebuild and its warning are still queued:
// the queued work finds no panel and does nothing (ASan watches).
TEST_F(KvAdvancedRecordControlsTest, AWindowClosedWithARebuildQueuedIsLeftAlone)
{
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    {
        // As the program start knob writes it; nothing is pumped meanwhile.
        KV::Data::KvNotificationChangeInfo dialog_action(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);
        // The set runs while dialog_action is in scope, and the block ends it before the checks.
        // The correction of the lead-in start happens inside this call, whereas the warning is
        // only queued.
        record().m_lead_in_end_diameter.set(units::length::millimeter_t(300.0), ChangeOptions::SendNotification,
                                            ChangeSource::Setter);
    }
    EXPECT_TRUE(m_answers->alerts.empty()) << "no alert inside the notification";
    EXPECT_NEAR(record().m_lead_in_start_diameter.get().value(), 300.0, 1e-9) << "corrected at once";
    // Deletes the window before the queue runs, so the delivery below meets work whose panel no
    // longer exists.
    delete m_panel_window.getComponent();
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_answers->alerts.empty()) << "no warning for a window that is gone";
    // The dialog is still open, so its copy can be read after the panel has gone.
    EXPECT_NEAR(record().m_lead_in_start_diameter.get().value(), 300.0, 1e-9) << "the correction is kept";
}
} // namespace
