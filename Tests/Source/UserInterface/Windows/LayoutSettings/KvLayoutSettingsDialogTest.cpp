/*
 * Tests the layout settings dialog from its geometry to its exchange with the project. The dialog
 * edits a working copy: typed values change that copy, Apply and Ok write it to the project, and
 * changes made to the project are read back into the dialog. Most tests follow that loop by typing
 * into a control, checking the edited or clean state, and then comparing the copy with the
 * project. Others hold the project's write lock to see how the dialog copes when it can neither
 * read nor write. Messages are queued, so a test has to deliver them or pump the loop before it
 * checks their effects.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <set>
#include <utility>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Windows/ApplicationSettings/KvDebugSettingsComponent.h"
#include "UserInterface/Windows/LayoutSettings/KvTestDialogData_LayoutSettings.h"
#include "Utilities/Singleton.h"
#include "Source/UserInterface/Windows/LayoutSettings/KvLayoutSettingsTestSupport.h"

namespace
{
using KV::Data::KvLatheModel;
using KV::Data::KvPitchComputer;
using KV::Data::KvVelocityCalibration;
using KV::Data::SettingsChangeOrigin;
using KV::ProjectHandling::AccessType;
using KV::UI::KvLayoutSettingsDialog;
using KV::UI::KvUserResponse;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using LatheDropdown = KV::UI::KvDropdownControl<KV::Data::KvSettingsEnumItem<KvLatheModel>>;
using PitchDropdown = KV::UI::KvDropdownControl<KV::Data::KvSettingsEnumItem<KvPitchComputer>>;

// The pairs the groove layouts exist for, written out here on their own.
const std::set<std::pair<KvLatheModel, KvPitchComputer>> supported_pairs = {
    {KvLatheModel::VMS80, KvPitchComputer::VMS80},
    {KvLatheModel::VMS70, KvPitchComputer::Pitch18},
    {KvLatheModel::Vantrel, KvPitchComputer::Vantrel}};

// Lets the project hold the internal lathe and pitch computer too.
void allowVantrel(KV::Data::KvLatheSettings& lathe)
{
    lathe.m_lathe_model.setValuePool(
        {KvLatheModel::VMS80, KvLatheModel::VMS70, KvLatheModel::Vantrel, KvLatheModel::ComingSoon},
        KvLatheModel::VMS80);
    lathe.m_pitch_computer.setValuePool({KvPitchComputer::VMS80, KvPitchComputer::Pitch18, KvPitchComputer::Vantrel,
                                         KvPitchComputer::ComingSoon},
                                        KvPitchComputer::VMS80);
}

// Puts any pair into the project, supported or not. The value pools are widened first so that the
// internal models are accepted. A failed assertion here leaves only this helper, and the calling
// test goes on.
void setPair(KV::Data::KvProjectSettings& project, KvLatheModel model, KvPitchComputer computer)
{
    auto& lathe = project.m_layout_settings.m_lathe_settings;
    allowVantrel(lathe);
    // The second half covers a project that already holds the value, where set() need not report a
    // change.
    ASSERT_TRUE(lathe.m_lathe_model.set(model, ChangeOptions::SendNotification, ChangeSource::Assignment) ||
                lathe.m_lathe_model.get() == model);
    ASSERT_TRUE(lathe.m_pitch_computer.set(computer, ChangeOptions::SendNotification, ChangeSource::Assignment) ||
                lathe.m_pitch_computer.get() == computer);
}

class KvLayoutSettingsDialogTest : public KV::Test::KvLayoutSettingsTest
{
protected:
    // The dialog rebuilds its controls when it reads the project, which destroys the old
    // dropdowns. Fetch the dropdown anew for each use instead of keeping the reference.
    static LatheDropdown& latheDropdown(KvLayoutSettingsDialog& dialog)
    {
        return *dynamic_cast<LatheDropdown*>(dialog.latheGroup().getControl(0));
    }
    static PitchDropdown& pitchDropdown(KvLayoutSettingsDialog& dialog)
    {
        return *dynamic_cast<PitchDropdown*>(dialog.latheGroup().getControl(1));
    }
    // Picks an entry as a user would. The synchronous notification runs the combo box's listeners
    // before setSelectedId returns, and the two deliveries then carry out what they queued. Ids
    // start at 1, because JUCE uses 0 for no selection.
    static void choose(juce::ComboBox& combo, int id)
    {
        combo.setSelectedId(id, juce::sendNotificationSync);
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    // Collects layout change messages for the whole test, so its counts include every write since
    // the start.
    KV::Test::KvSettingsMessageRecorder m_messages;
};

// One project state and the dialog it must produce. The full set shows the marker, lead-in and
// lead-out groups, and the reduced set shows the advanced group in their place.
struct DialogLayoutCase
{
    const char* name;
    KvLatheModel model;
    KvPitchComputer computer;
    KvVelocityCalibration calibration;
    bool metric;
    // The reduced set is 50 lower than the full one, and a custom velocity adds 15: 680 becomes
    // 695, and 630 becomes 645.
    int height;
    bool full_set;
    bool debug_button;
};

// Every set of groups at its place and the dialog's own height; screenshots
// of each through the launcher.
TEST_F(KvLayoutSettingsDialogTest, GroupsAndButtonsSitWhereTheLayoutPutsThem)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const DialogLayoutCase cases[] = {
        {"full_metric", KvLatheModel::VMS80, KvPitchComputer::VMS80, KvVelocityCalibration::DIN, true, 680, true,
         false},
        {"full_imperial", KvLatheModel::VMS80, KvPitchComputer::VMS80, KvVelocityCalibration::DIN, false, 680, true,
         false},
        {"full_custom_velocity", KvLatheModel::VMS80, KvPitchComputer::VMS80, KvVelocityCalibration::Custom, true,
         695, true, false},
        {"reduced", KvLatheModel::VMS70, KvPitchComputer::Pitch18, KvVelocityCalibration::DIN, true, 630, false,
         false},
        {"reduced_custom_velocity", KvLatheModel::VMS70, KvPitchComputer::Pitch18, KvVelocityCalibration::Custom,
         true, 645, false, false},
        {"vantrel", KvLatheModel::Vantrel, KvPitchComputer::Vantrel, KvVelocityCalibration::NAB, true, 680, true,
         true},
    };
    // Opened once for all cases, so each case also tests that an open dialog lays itself out again
    // when the project changes.
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setDisplayMetric(c.metric);
        changeProject(
            [&c](auto& project)
            {
                setPair(project, c.model, c.computer);
                project.m_layout_settings.m_lathe_settings.m_velocity_calibration.set(
                    c.calibration, ChangeOptions::SendNotification, ChangeSource::Assignment);
            });
        const int h = c.height;
        // 25 of margin, the lathe group's 690, and 25 of margin again.
        EXPECT_EQ(dialog->getWidth(), 740);
        EXPECT_EQ(dialog->getHeight(), h);
        EXPECT_EQ(dialog->latheGroup().getX(), 25);
        EXPECT_EQ(dialog->latheGroup().getY(), 25);
        EXPECT_EQ(dialog->latheGroup().getWidth(), 690);
        EXPECT_EQ(dialog->calibrationGroup().getY(), dialog->latheGroup().getBottom() + 10);
        EXPECT_EQ(dialog->recordGroup().getY(), dialog->calibrationGroup().getBottom() + 10);
        EXPECT_EQ(dialog->calibrationGroup().getNumControls(),
                  c.calibration == KvVelocityCalibration::Custom ? 3 : 2);
        // The lower groups form three columns with gaps of 30: 25 to 225, 255 to 455 and 485 to
        // 715, which ends level with the lathe group.
        EXPECT_EQ(dialog->grooveGroup().getBounds().getX(), 25);
        EXPECT_EQ(dialog->grooveGroup().getWidth(), 200);
        EXPECT_EQ(dialog->pitchControlGroup().getX(), 485);
        EXPECT_EQ(dialog->pitchControlGroup().getWidth(), 230);
        EXPECT_EQ(dialog->pitchControlGroup().getY(), dialog->grooveGroup().getY());
        EXPECT_EQ(dialog->markerGroup().isVisible(), c.full_set);
        EXPECT_EQ(dialog->leadInGroup().isVisible(), c.full_set);
        EXPECT_EQ(dialog->leadOutGroup().isVisible(), c.full_set);
        EXPECT_EQ(dialog->advancedGroup().isVisible(), !c.full_set);
        if (c.full_set)
        {
            // withHeight(0) takes the height out of the comparison, so only position and width are
            // checked.
            EXPECT_EQ(dialog->markerGroup().getBounds().withHeight(0), juce::Rectangle<int>(255, dialog->grooveGroup().getY(), 200, 0));
            EXPECT_EQ(dialog->leadInGroup().getY(), dialog->grooveGroup().getBottom() + 10);
            EXPECT_EQ(dialog->leadOutGroup().getY(), dialog->markerGroup().getBottom() + 10);
            EXPECT_LE(dialog->leadOutGroup().getBottom(), h - 50) << "above the buttons";
        }
        else
        {
            EXPECT_EQ(dialog->grooveGroup().getY(), dialog->recordGroup().getBottom() + 12);
            EXPECT_EQ(dialog->advancedGroup().getBounds().withHeight(0),
                      juce::Rectangle<int>(255, dialog->grooveGroup().getY(), 200, 0));
        }
        EXPECT_LE(dialog->grooveGroup().getBottom(), h - 50);
        EXPECT_LE(dialog->pitchControlGroup().getBottom(), h - 50);
        // The row of buttons is tied to the bottom edge: at a height of 680 it runs from 630 to
        // 655. From the right the buttons start at 615, 510 and 405, each 100 wide with a gap of
        // 5.
        EXPECT_EQ(dialog->okButton().getBounds(), juce::Rectangle<int>(615, h - 50, 100, 25));
        EXPECT_EQ(dialog->applyButton().getBounds(), juce::Rectangle<int>(510, h - 50, 100, 25));
        EXPECT_EQ(dialog->closeButton().getBounds(), juce::Rectangle<int>(405, h - 50, 100, 25));
        EXPECT_EQ(dialog->helpButton().getBounds(), juce::Rectangle<int>(25, h - 50, 100, 25));
        EXPECT_EQ(dialog->helpButton().getButtonText(), juce::String::fromUTF8("Show Help\xE2\x80\xA6"));
        EXPECT_EQ(dialog->debugSettingsButton().isVisible(), c.debug_button);
        if (c.debug_button)
        {
            // Starts 10 after the help button, which ends at 125, and ends at 285, well before the
            // close button at 405.
            EXPECT_EQ(dialog->debugSettingsButton().getBounds(), juce::Rectangle<int>(135, h - 50, 150, 25));
        }
        // The new state came from the project and not from the user, so it must not count as an
        // edit.
        expectClean(*dialog);

        const auto title = dialog->grooveGroup().getScreenBounds().removeFromTop(20);
        const juce::Image shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
            { return KV::Test::areaHoldsColour(image, title, juce::Colour(0xff79c4e4), 40); });
        ASSERT_TRUE(shot.isValid());
        KV::Test::writeArtefact(shot, juce::String("layout_settings_") + c.name + ".png");
        EXPECT_TRUE(KV::Test::areaHoldsColour(shot, title, juce::Colour(0xff79c4e4), 40)) << "the groove title";
        const auto ok = dialog->okButton().getScreenBounds();
        EXPECT_TRUE(ok.getBottom() <= m_window->getScreenBounds().getBottom()) << "the buttons are inside";
    }
}

// Every lathe model the dropdown lets the user pick, with every pitch
// computer it then lets the user pick: what reaches the project is always a
// supported pair, and the entries left disabled are exactly the others.
TEST_F(KvLayoutSettingsDialogTest, OnlySupportedPairsCanBeChosenAndApplied)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const auto models = dialog->layoutSettings().m_lathe_settings.m_lathe_model.getValuePool();
    // Counts real applies, so that the test cannot pass without having written anything.
    int applied = 0;
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        SCOPED_TRACE(static_cast<int>(models[i]));
        // The combo box ids follow the pool's order, starting at 1.
        const int lathe_id = static_cast<int>(i) + 1;
        const bool has_pair = std::any_of(supported_pairs.begin(), supported_pairs.end(),
                                          [&](const auto& pair) { return pair.first == models[i]; });
        EXPECT_EQ(latheDropdown(*dialog).comboBox().isItemEnabled(lathe_id), has_pair);
        // A disabled entry cannot be picked by a user, so it is not chosen here either.
        if (!has_pair)
            continue;
        choose(latheDropdown(*dialog).comboBox(), lathe_id);
        // Read after the lathe has been chosen, since which computers are enabled depends on it.
        const auto computers = dialog->pitchComputer().getValuePool();
        ASSERT_FALSE(computers.empty());
        for (std::size_t j = 0; j < computers.size(); ++j)
        {
            const bool supported = supported_pairs.count({models[i], computers[j]}) == 1;
            EXPECT_EQ(pitchDropdown(*dialog).comboBox().isItemEnabled(static_cast<int>(j) + 1), supported);
            if (!supported)
                continue;
            choose(pitchDropdown(*dialog).comboBox(), static_cast<int>(j) + 1);
            // The pair may be the one the project already holds. Then there is nothing to apply
            // and the button stays disabled, but the check of the project below still holds.
            if (dialog->applyButton().isEnabled())
            {
                KV::Test::clickMouse(dialog->applyButton());
                ++applied;
            }
            ASSERT_TRUE(KV::Test::deliverPendingMessages());
            // Read afresh from the project, because the dialog's copy would not show what was
            // actually written.
            const auto project = projectLayout();
            EXPECT_EQ(supported_pairs.count({project.m_lathe_settings.m_lathe_model.get(),
                                             project.m_lathe_settings.m_pitch_computer.get()}),
                      1u);
        }
    }
    EXPECT_GE(applied, 1) << "a change of lathe was applied";
}

// A project holding a pair no layout exists for opens with the hint and
// without Apply/Ok, also after other edits; the pair is never exchanged
// behind the user's back. Choosing a supported pitch computer enables Apply.
TEST_F(KvLayoutSettingsDialogTest, ALoadedUnsupportedPairIsShownNeverApplied)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Each value is allowed by its own pool, so the project accepts the pair although no groove
    // layout exists for it.
    changeProject([](auto& project) { setPair(project, KvLatheModel::VMS80, KvPitchComputer::Pitch18); });
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isPairSupported());
    // The two dropdowns and, as a third control, the hint.
    ASSERT_EQ(dialog->latheGroup().getNumControls(), 3);
    auto* hint = dynamic_cast<juce::Label*>(dialog->latheGroup().getControl(2));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getText(),
              "This lathe model and pitch computer do not work together. Choose a supported pair.");
    EXPECT_EQ(pitchDropdown(*dialog).comboBox().getText(), "FLoKaSon Pitch98/13/18 [experimental]");
    EXPECT_FALSE(dialog->applyButton().isEnabled());
    // The hint in its warning colour, inside the Lathe group.
    const auto hint_area = hint->getScreenBounds();
    EXPECT_TRUE(dialog->latheGroup().getScreenBounds().contains(hint_area));
    const juce::Image shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
        { return KV::Test::areaHoldsColour(image, hint_area, juce::Colour(0xffe05050), 60); });
    KV::Test::writeArtefact(shot, "layout_settings_unsupported_pair.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, hint_area, juce::Colour(0xffe05050), 60));

    // An unrelated edit makes the dialog count as edited, which would normally enable Apply. The
    // unsupported pair has to win over that.
    typeInto(dialog->grooveGroup(), 0, "100");
    EXPECT_EQ(dialog->closeButton().getButtonText(), "Cancel");
    EXPECT_FALSE(dialog->applyButton().isEnabled()) << "not with this pair";
    EXPECT_FALSE(dialog->okButton().isEnabled());
    // Called directly, past the disabled buttons, to show that the method itself refuses as well.
    EXPECT_FALSE(dialog->applySettings());
    EXPECT_EQ(projectLayout().m_lathe_settings.m_pitch_computer.get(), KvPitchComputer::Pitch18);

    // The supported entry of the list.
    const auto pool = dialog->pitchComputer().getValuePool();
    const auto at = std::find(pool.begin(), pool.end(), KvPitchComputer::VMS80);
    ASSERT_NE(at, pool.end());
    // The position in the pool plus 1 is the combo box id.
    choose(pitchDropdown(*dialog).comboBox(), static_cast<int>(at - pool.begin()) + 1);
    EXPECT_TRUE(dialog->isPairSupported());
    EXPECT_EQ(dialog->latheGroup().getNumControls(), 2) << "hint gone";
    // Choosing a computer is an edit like any other, and with a supported pair it can now be
    // applied.
    expectEdited(*dialog);
    KV::Test::clickMouse(dialog->applyButton());
    const auto project = projectLayout();
    EXPECT_EQ(project.m_lathe_settings.m_lathe_model.get(), KvLatheModel::VMS80);
    EXPECT_EQ(project.m_lathe_settings.m_pitch_computer.get(), KvPitchComputer::VMS80);
}

// Edit and back; Apply writes once (message 23 from the dialog) and the
// reference follows; Ok with the project written by another thread keeps
// the window and the edit; Ok then writes and hides.
TEST_F(KvLayoutSettingsDialogTest, EditsReachTheProjectOnlyThroughApplyOrOk)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // A reference into the dialog's working copy, so it follows every later edit.
    auto& width = dialog->layoutSettings().m_groove_settings.m_basic_width;
    const double loaded = width.get().value();
    const juce::String shown = rotary(dialog->grooveGroup(), 0).valueLabel().getText();
    // The width is held in millimetres and shown in thousandths of them: 0.1 is shown as "100".
    EXPECT_EQ(shown, juce::String(juce::roundToInt(loaded * 1000.0)));

    typeInto(dialog->grooveGroup(), 0, "100");
    EXPECT_NEAR(width.get().value(), 0.1, 1e-12);
    expectEdited(*dialog);
    // Typing the first text again makes the dialog clean, so the edited state depends on the
    // values and not on whether a control was touched.
    typeInto(dialog->grooveGroup(), 0, shown);
    expectClean(*dialog);

    typeInto(dialog->grooveGroup(), 0, "100");
    KV::Test::clickMouse(dialog->applyButton());
    expectClean(*dialog);
    EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(), 0.1, 1e-12);
    // Delivers the message caused by the dialog's own write. It must neither hide the window nor
    // change the value or mark it as edited.
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(rotary(dialog->grooveGroup(), 0).valueLabel().getText(), "100");
    expectClean(*dialog);

    typeInto(dialog->grooveGroup(), 0, "90");
    {
        // Holds the write lock until the end of the block, so the Ok click inside it cannot get at
        // the project.
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        KV::Test::KvLogCapture log;
        KV::Test::clickMouse(dialog->okButton());
        EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1) << "told, not silent";
        EXPECT_TRUE(m_window->isVisible()) << "busy: the window stays with the edit";
        expectEdited(*dialog);
    }
    // Still the 0.1 from Apply: the Ok that met the lock wrote nothing.
    EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(), 0.1, 1e-12);
    KV::Test::clickMouse(dialog->okButton());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(), 0.09, 1e-12);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    // One message for Apply with 100 and one for the second Ok with 90. The Ok that failed in
    // between sent none.
    ASSERT_EQ(m_messages.layout_origins.size(), 2u);
    EXPECT_EQ(m_messages.layout_origins[0], SettingsChangeOrigin::SettingsDialog);
}

// One answer to the question and its outcome. A width of -1 stands for the value loaded at the
// start, since no real width is negative.
struct LayoutQuestionCase
{
    KvUserResponse answer;
    bool closes;
    double project_width;
    // After Cancel the copy keeps the typed 0.1, after No it returns to the loaded value, and
    // after Yes copy and project agree.
    double copy_width;
};

// The window's close button with an edit pending asks Apply / Revert /
// Cancel. After Cancel the edit still counts: an edit elsewhere undone again
// leaves "Cancel" and a second close asks again.
TEST_F(KvLayoutSettingsDialogTest, TheCloseButtonAsksAndCancelKeepsTheEditPending)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Yes comes last because it changes the project. The loaded width is read once before the loop
    // and must still be true for the earlier cases.
    const LayoutQuestionCase cases[] = {
        {KvUserResponse::Cancel, false, -1.0, 0.1},
        {KvUserResponse::No, true, -1.0, -1.0},
        {KvUserResponse::Yes, true, 0.1, 0.1},
    };
    const double loaded = projectLayout().m_groove_settings.m_basic_width.get().value();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.answer));
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        typeInto(dialog->grooveGroup(), 0, "100");
        m_answers->answerThreeButtonQuestions(c.answer);
        // The list of questions grows over the rounds, so each round compares with the count at
        // its own start.
        const auto asked = m_answers->questions().size();
        m_window->closeButtonPressed();
        ASSERT_EQ(m_answers->questions().size(), asked + 1);
        EXPECT_EQ(m_answers->questions().back(), "ApplySettings");
        EXPECT_EQ(m_window->isVisible(), !c.closes);
        EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(),
                    c.project_width < 0 ? loaded : c.project_width, 1e-12);
        EXPECT_NEAR(dialog->layoutSettings().m_groove_settings.m_basic_width.get().value(),
                    c.copy_width < 0 ? loaded : c.copy_width, 1e-12);
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        if (c.answer == KvUserResponse::Cancel)
        {
            expectEdited(*dialog);
            // A second control is edited and set back while the first edit is pending. Undoing the
            // second must not make the dialog look clean.
            const juce::String second = rotary(dialog->grooveGroup(), 1).valueLabel().getText();
            typeInto(dialog->grooveGroup(), 1, "150");
            typeInto(dialog->grooveGroup(), 1, second);
            expectEdited(*dialog);
            m_window->closeButtonPressed();
            EXPECT_EQ(m_answers->questions().size(), asked + 2) << "asked again";
            // The answer is still Cancel, so the second question leaves the window open. The
            // dialog's own button closes it without asking, which readies the next round.
            KV::Test::clickMouse(dialog->closeButton());
            ASSERT_FALSE(m_window->isVisible());
        }
        else
            expectClean(*dialog);
    }
}

// The close button while another thread writes the project: no failed
// check, the window keeps the edit and asks once the project is free.
TEST_F(KvLayoutSettingsDialogTest, AClosePressedWhileTheProjectIsBusyAsksOnceItIsFree)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const double loaded = projectLayout().m_groove_settings.m_basic_width.get().value();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->grooveGroup(), 0, "100");
    // No means revert, so once the question is asked the window can close without writing the
    // project.
    m_answers->answerThreeButtonQuestions(KvUserResponse::No);
    const auto asked = m_answers->questions().size();
    {
        // Created before the lock holder and therefore destroyed after it, so checks that fail
        // while the lock is being released are recorded too.
        KV::Test::KvFailedCheckRecorder failed_checks;
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        m_window->closeButtonPressed();
        EXPECT_TRUE(m_window->isVisible()) << "busy: the window stays with the edit";
        EXPECT_NEAR(dialog->layoutSettings().m_groove_settings.m_basic_width.get().value(), 0.1, 1e-12);
        EXPECT_TRUE(failed_checks.expressions().empty());
    }
    // No question may have been asked while the lock was held. The deferred check runs only when
    // the loop is pumped below.
    EXPECT_EQ(m_answers->questions().size(), asked);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }))
        << "the close is checked again once the project is free";
    ASSERT_EQ(m_answers->questions().size(), asked + 1);
    EXPECT_EQ(m_answers->questions().back(), "ApplySettings");
    // The answer No discarded the edit, so the project keeps its loaded width.
    EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(), loaded, 1e-12);
}

// Display units switched with an edit pending: the controls change units,
// the edit stays and still shows as pending. A debug-only edit in the Debug
// Settings window enables Apply, which writes it.
TEST_F(KvLayoutSettingsDialogTest, PendingEditsSurviveUnitsAndDebugEditsCount)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->grooveGroup(), 0, "100");
    // Switches the units while the width typed in millimetres has not been applied yet.
    setDisplayMetric(false);
    EXPECT_FALSE(dialog->isMetric());
    EXPECT_EQ(rotary(dialog->grooveGroup(), 0).unitLabel().getText(), "mil");
    // 0.1 mm = 0.1 / 0.0254 mil.
    EXPECT_EQ(rotary(dialog->grooveGroup(), 0).valueLabel().getText(), juce::String(0.1 / 0.0254, 2));
    expectEdited(*dialog);
    // Closes and discards the edit, so that the second half starts clean and in metric units.
    KV::Test::clickMouse(dialog->closeButton());
    setDisplayMetric(true);

    // The debug button is visible for this pair only among the layouts tested above, so the
    // project is switched to it first.
    changeProject([](auto& project) { setPair(project, KvLatheModel::Vantrel, KvPitchComputer::Vantrel); });
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    expectClean(*dialog);
    ASSERT_TRUE(dialog->debugSettingsButton().isVisible());
    KV::Test::clickMouse(dialog->debugSettingsButton());
    KV::Test::KvLaunchedDialog debug;
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([modal] { return modal->getNumModalComponents() == 1; }));
    debug.window = dynamic_cast<juce::DialogWindow*>(modal->getModalComponent(0));
    ASSERT_NE(debug.window, nullptr);
    auto* panel = dynamic_cast<KV::UI::KvDebugSettingsComponent*>(debug.window->getContentComponent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getWidth(), 400);
    auto* first = dynamic_cast<KV::UI::KvSwitchControl*>(panel->group().getControl(0));
    ASSERT_NE(first, nullptr);
    // The switch flips whatever value it finds, so the starting value is kept for comparison.
    const bool before = dialog->debugSettings().m_debug_bypass_tracing.get();
    const juce::Image shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
        { return KV::Test::areaHoldsColour(image, panel->group().getScreenBounds().removeFromTop(20),
                                           juce::Colour(0xff79c4e4), 40); });
    KV::Test::writeArtefact(shot, "layout_settings_debug_settings_window.png");
    KV::Test::clickMouse(first->switchButton());
    // The debug window writes straight into the dialog's copy, with no Apply of its own.
    EXPECT_NE(dialog->debugSettings().m_debug_bypass_tracing.get(), before);
    debug.window->exitModalState(0);
    // The pointer becomes null once the window has been deleted. Only then is the dialog beneath
    // used again.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&debug] { return debug.window == nullptr; }));
    expectEdited(*dialog);
    KV::Test::clickMouse(dialog->applyButton());
    // Starts at the old value, so the final check fails if the project was never read.
    bool written = before;
    KV::Test::withProject(AccessType::Read, [&written](const auto& access)
                          { written = access.getProjectSettingsConst().m_debug_settings.m_debug_bypass_tracing.get(); });
    EXPECT_NE(written, before);
}

// Lines per inch mirror the pitch in millimetres (25.4 / p both ways): in
// metric 1.27 mm typed gives 20.0 lpi, with the metric ranges 15.875 to
// 31.75 and 2.6458 to 7.9375 lpi; in imperial a user's 1.2 mm shows "21.2",
// 16.0 lpi typed stores 1.5875 mm, and a typed value beyond the knob's range
// (the imperial pitch range, 25.4 / 1.8143 = 14 to 25.4 / 1.4111 = 18 lpi)
// stores its end.
TEST_F(KvLayoutSettingsDialogTest, LinesPerInchMirrorThePitch)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    auto& pitch = dialog->layoutSettings().m_groove_settings.m_marker_pitch;
    // The range turns round in the conversion: the largest pitch gives the fewest lines. 25.4 /
    // 15.875 = 1.6 mm and 25.4 / 31.75 = 0.8 mm.
    EXPECT_NEAR(dialog->markerPitchLpi().getMinimum().value(), 15.875, 1e-9);
    EXPECT_NEAR(dialog->markerPitchLpi().getMaximum().value(), 31.75, 1e-9);
    EXPECT_NEAR(dialog->markerPitchLpi().getDefault().value(), 25.4 / 1.2, 1e-9);
    // The lead-out limits correspond to pitches of 9.6 mm and 25.4 / 7.9375 = 3.2 mm, and the
    // default of 3.96875 to 6.4 mm.
    EXPECT_NEAR(dialog->leadOutPitchLpi().getMinimum().value(), 25.4 / 9.6, 1e-9);
    EXPECT_NEAR(dialog->leadOutPitchLpi().getMaximum().value(), 7.9375, 1e-9);
    EXPECT_NEAR(dialog->leadOutPitchLpi().getDefault().value(), 3.96875, 1e-9);
    EXPECT_EQ(rotary(dialog->markerGroup(), 1).unitLabel().getText(), "mm");
    typeInto(dialog->markerGroup(), 1, "1.27");
    // 25.4 / 1.27 = 20. The record in lines per inch follows although the edit was made in
    // millimetres.
    EXPECT_NEAR(dialog->markerPitchLpi().get().value(), 20.0, 1e-9);
    EXPECT_NEAR(pitch.get().value(), 1.27, 1e-12);
    expectEdited(*dialog);
    // Discards the 1.27, so the imperial half starts from the project's value.
    KV::Test::clickMouse(dialog->closeButton());

    changeProject(
        [](auto& project)
        {
            project.m_layout_settings.m_groove_settings.m_marker_pitch.set(
                units::length::millimeter_t(1.2), ChangeOptions::SendNotification, ChangeSource::Setter);
        });
    setDisplayMetric(false);
    // The project's records take the imperial ranges; the copy follows.
    changeProject([](auto&) {});
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(rotary(dialog->markerGroup(), 1).unitLabel().getText(), "lpi");
    // 25.4 / 1.2 = 21.17, shown with one decimal. It lies above the knob's upper end of 18, yet a
    // loaded value is shown as it is and not pulled into the range.
    EXPECT_EQ(rotary(dialog->markerGroup(), 1).valueLabel().getText(), "21.2");
    typeInto(dialog->markerGroup(), 1, "16.0");
    // 25.4 / 16 = 1.5875. This reads through the reference taken at the first opening, so it
    // relies on the reopened dialog being the same object.
    EXPECT_NEAR(pitch.get().value(), 1.5875, 1e-9);
    expectEdited(*dialog);
    typeInto(dialog->markerGroup(), 1, "40");
    // 40 is beyond the knob's range and ends at 18 lines per inch, which is 25.4 / 18 = 1.4111 mm.
    EXPECT_NEAR(dialog->markerPitchLpi().get().value(), 18.0, 1e-6);
    EXPECT_NEAR(pitch.get().value(), 25.4 / 18.0, 1e-6);
}

// In imperial units the reduced set still edits the marker pitch in
// millimetres: that edit is kept, not overwritten from the lines per inch.
TEST_F(KvLayoutSettingsDialogTest, TheReducedSetKeepsAMillimetrePitchInImperialUnits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    changeProject([](auto& project) { setPair(project, KvLatheModel::VMS70, KvPitchComputer::Pitch18); });
    setDisplayMetric(false);
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // With the reduced set the marker pitch is the first control of the advanced group, and it
    // stays in millimetres whatever the display units are.
    ASSERT_TRUE(dialog->advancedGroup().isVisible());
    EXPECT_EQ(rotary(dialog->advancedGroup(), 0).unitLabel().getText(), "mm");
    typeInto(dialog->advancedGroup(), 0, "1.5");
    EXPECT_NEAR(dialog->layoutSettings().m_groove_settings.m_marker_pitch.get().value(), 1.5, 1e-12);
    EXPECT_EQ(rotary(dialog->advancedGroup(), 0).valueLabel().getText(), "1.5");
    // The mirrored record follows the edit, 25.4 / 1.5 = 16.93, and must not write back into the
    // pitch.
    EXPECT_NEAR(dialog->markerPitchLpi().get().value(), 25.4 / 1.5, 1e-9);
}

// Escape is Close (discards, asks nothing), Return is Ok.
TEST_F(KvLayoutSettingsDialogTest, EscapeDiscardsAndReturnApplies)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const double loaded = projectLayout().m_groove_settings.m_basic_width.get().value();
    typeInto(dialog->grooveGroup(), 0, "100");
    // The key goes to the window through the X server and not to a chosen control, so the window's
    // own focus and key handling take part.
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_window, {"Escape"}));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }));
    EXPECT_TRUE(m_answers->questions().empty());
    // The dialog still exists while its window is hidden, so it can be checked that the copy went
    // back to the loaded value.
    EXPECT_NEAR(dialog->layoutSettings().m_groove_settings.m_basic_width.get().value(), loaded, 1e-12);
    expectClean(*dialog);

    dialog = open();
    typeInto(dialog->grooveGroup(), 0, "100");
    // The condition ignores the picture and waits for the button's text, which shows that the edit
    // has been noticed.
    const juce::Image edited = KV::Test::captureRootWindowWhen([&](const juce::Image&) { return dialog->closeButton().getButtonText() == "Cancel"; });
    KV::Test::writeArtefact(edited, "layout_settings_edited.png");
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_window, {"Return"}));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }));
    EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(), 0.1, 1e-12);
    EXPECT_TRUE(m_answers->questions().empty());
}

// A window of one colour that lies under the dialog, as the main window does.
class KvBackdropWindow final : public juce::Component
{
public:
    static constexpr juce::uint32 colour = 0xff2a7f3c;

    explicit KvBackdropWindow(juce::Rectangle<int> screen_area)
    {
        // paint() fills the whole area, which an opaque component has to do because JUCE draws
        // nothing behind it.
        setOpaque(true);
        setBounds(screen_area);
        // No style flags, so the window has no title bar or border and shows one colour
        // throughout.
        addToDesktop(0);
        setVisible(true);
    }
    ~KvBackdropWindow() override { removeFromDesktop(); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(colour)); }
};

// When the dialog shrinks (a lathe with the reduced groove set), the screen
// shows the window beneath where its old button row was, and the dialog as
// it paints itself now, with no other X event arriving to help it along.
TEST_F(KvLayoutSettingsDialogTest, AShrinkingDialogLeavesNoOldPixels)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Starts from the full set, so that the later change to the reduced set makes the dialog
    // shrink.
    changeProject([](auto& project) { setPair(project, KvLatheModel::VMS80, KvPitchComputer::VMS80); });
    // Mapped first, so that the dialog opens above it.
    KvBackdropWindow backdrop(juce::Rectangle<int>(0, 0, 1920, 1080));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return backdrop.isShowing(); }));
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->getHeight(), 680);
    const auto tall = m_window->getScreenBounds();
    // Waits until both windows are really on the screen. The backdrop is looked for in a band from
    // 20 to 10 pixels above the dialog, outside its area.
    const juce::Image before = KV::Test::captureRootWindowWhen([&](const juce::Image& screen)
        { return KV::Test::showsComponent(screen, *m_window) &&
                 KV::Test::areaHoldsColour(screen, tall.expanded(20).removeFromTop(10),
                                           juce::Colour(KvBackdropWindow::colour), 3); });
    KV::Test::writeArtefact(before, "layout_settings_before_shrink.png");
    ASSERT_TRUE(KV::Test::showsComponent(before, *m_window));

    // The dialog gets 50 lower while it stays open, through the project and without any mouse
    // input.
    changeProject([](auto& project) { setPair(project, KvLatheModel::VMS70, KvPitchComputer::Pitch18); });
    ASSERT_EQ(dialog->getHeight(), 630);
    // The strip between the new lower edge and the old one, where the buttons used to be.
    const auto vacated = tall.withTop(m_window->getScreenBounds().getBottom());
    // With an empty strip the loop below would test no pixel and report success.
    ASSERT_FALSE(vacated.isEmpty());
    // True only if each pixel of the strip is near the backdrop's colour, so a single leftover
    // from the old button row is enough to fail.
    auto backdropShows = [&](const juce::Image& screen)
    {
        const juce::Image::BitmapData pixels(screen, juce::Image::BitmapData::readOnly);
        for (int y = vacated.getY(); y < vacated.getBottom(); ++y)
            for (int x = vacated.getX(); x < vacated.getRight(); ++x)
                if (!KV::Test::isNearColour(pixels.getPixelColour(x, y), juce::Colour(KvBackdropWindow::colour)))
                    return false;
        return true;
    };
    // Declared outside the loop so that the last picture remains for the file and the checks when
    // the wait times out.
    juce::Image shot;
    KV::Test::pumpMessageLoopUntil(
        [&]
        {
            shot = KV::Test::captureRootWindow();
            return backdropShows(shot) && KV::Test::showsComponent(shot, *m_window);
        },
        std::chrono::seconds(5));
    KV::Test::writeArtefact(shot, "layout_settings_shrunk.png");
    EXPECT_TRUE(backdropShows(shot)) << "the old button row is still on the screen";
    EXPECT_TRUE(KV::Test::showsComponent(shot, *m_window));
}

// CloseDialog hides the window for id 6 only.
TEST_F(KvLayoutSettingsDialogTest, CloseDialogHidesOnlyForItsOwnId)
{
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The message with another dialog's id goes first, while the window is still visible. After
    // the matching one a wrong reaction could no longer be seen.
    KV::Test::postCloseDialog(KV::UI::KvDialogId::AnalysisSettings);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_TRUE(m_window->isVisible());
    KV::Test::postCloseDialog(KV::UI::KvDialogId::LayoutSettings);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_window->getContentComponent(), dialog) << "hidden, not deleted";
}

// The self-test reaches the working copy and its apply through the hook,
// which a destroyed dialog leaves empty.
TEST_F(KvLayoutSettingsDialogTest, TheSelfTestHookLivesWithTheDialog)
{
    // The hook is a singleton and outlives the dialog, so its pointers have to be cleared when the
    // dialog goes.
    auto& hook = Orlisk::Lib::Util::Singleton<KV::UI::KvTestDialogData_LayoutSettings>::getInstance();
    {
        // Built directly, without the launcher or a window: the constructor alone has to fill the
        // hook.
        KvLayoutSettingsDialog dialog;
        // The hook points at the dialog's own copy, so a change made through it is an edit of the
        // dialog.
        ASSERT_EQ(hook.m_layout_settings, &dialog.layoutSettings());
        ASSERT_TRUE(hook.m_apply_function);
        hook.m_layout_settings->m_groove_settings.m_basic_width.set(units::length::millimeter_t(0.1),
                                                           ChangeOptions::SendNotification, ChangeSource::Setter);
        hook.apply();
        EXPECT_NEAR(projectLayout().m_groove_settings.m_basic_width.get().value(), 0.1, 1e-12);
        // Delivered while the dialog still exists, so messages from the apply are handled before
        // it is destroyed.
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
    }
    EXPECT_EQ(hook.m_layout_settings, nullptr);
    EXPECT_FALSE(hook.m_apply_function);
}

// A change announced while another thread writes the project is read once
// the lock is free: the failed try is no fault and is tried again.
TEST_F(KvLayoutSettingsDialogTest, AChangeAnnouncedWhileTheProjectIsBusyIsReadOnceItIsFree)
{
    KvLayoutSettingsDialog dialog;
    const double loaded = dialog.layoutSettings().m_groove_settings.m_basic_width.get().value();
    // Writes the project directly. The dialog does not notice this by itself, as the check of the
    // loaded width further down shows.
    KV::Test::withProject(AccessType::Write, [](const auto& access) {
        access.getProjectSettings().m_layout_settings.m_groove_settings.m_basic_width.set(
            units::length::millimeter_t(0.1), ChangeOptions::SendNotification, ChangeSource::Setter);
    });
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    // Set up outside the locked block, so it covers the first failed read and the retries that
    // follow.
    KV::Test::KvFailedCheckRecorder failed_checks;
    // Tells whether the controls were rebuilt: a rebuild deletes the old dropdown and this pointer
    // becomes null.
    const juce::Component::SafePointer<juce::Component> control(&latheDropdown(dialog));
    {
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        KV::Test::KvLogCapture log;
        // Called directly instead of being posted, so the first try to read is made at once while
        // the lock is certainly held.
        dialog.handleMessageLayoutSettingsChanged(KV::Test::MessageLayoutSettingsChanged(SettingsChangeOrigin::ProjectOrPreset));
        EXPECT_NEAR(dialog.layoutSettings().m_groove_settings.m_basic_width.get().value(), loaded, 1e-12);
        // Retries that read nothing leave the controls as they are: rebuilding
        // them each time kept the message thread busy while the writer held on.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&log] { return log.count("Try Lock Failed") >= 3; }));
        EXPECT_NE(control.getComponent(), nullptr) << "the controls were rebuilt though nothing was read";
    }
    EXPECT_TRUE(failed_checks.expressions().empty());
    // With the lock released, the next retry reads the 0.1 although no second announcement is
    // made.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&dialog] {
        return std::abs(dialog.layoutSettings().m_groove_settings.m_basic_width.get().value() - 0.1) < 1e-12;
    })) << "the missed read is tried again";
    // The counterpart of the check made under the lock: a read that succeeds does replace the
    // controls.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&control] { return control.getComponent() == nullptr; }))
        << "the read rebuilt the controls";
}
} // namespace
