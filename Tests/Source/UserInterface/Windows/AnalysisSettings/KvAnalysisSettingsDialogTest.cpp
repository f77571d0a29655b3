#include <gtest/gtest.h>

#include <cmath>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Controls/KvRotaryRow.h"
#include "UserInterface/Windows/AnalysisSettings/KvAnalysisSettingsDialog.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindow.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"

namespace
{
using KV::Data::SettingsChangeOrigin;
using KV::ProjectHandling::AccessType;
using KV::UI::KvAnalysisSettingsDialog;
using KV::UI::KvUserResponse;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

// Rows of the threshold group.
constexpr int velocity_row = 0;
constexpr int width_row = 1;

// Questions are answered by a double: no alert may wait for a user here.
class KvAnalysisSettingsDialogTest : public KV::Test::KvUITest
{
protected:
    KvAnalysisSettingsDialogTest()
        : m_answers(std::make_shared<KV::Test::KvUserInteractionTestDouble>()),
          m_previous_answers(KV::UI::KvIUserInteraction::setUserInteraction(m_answers))
    {
    }
    ~KvAnalysisSettingsDialogTest() override { KV::UI::KvIUserInteraction::setUserInteraction(m_previous_answers); }

    // Opens the window as the menu does and gives it the keyboard focus.
    KvAnalysisSettingsDialog* open()
    {
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showAnalysisSettings(nullptr);
        m_window = dynamic_cast<KV::UI::KvDialogWindow*>(KV::Test::findDialogWindow("Analysis Settings"));
        if (m_window == nullptr)
            return nullptr;
        if (!KV::Test::pumpMessageLoopUntil([this] { return m_window->isShowing() && m_window->getPeer() != nullptr; }) ||
            !KV::Test::focusWindow(*m_window))
            return nullptr;
        return dynamic_cast<KvAnalysisSettingsDialog*>(m_window->getContentComponent());
    }

    static KV::UI::KvRotaryRow& threshold(KvAnalysisSettingsDialog& dialog, int row)
    {
        return *dynamic_cast<KV::UI::KvRotaryRow*>(dialog.thresholdGroup().getControl(row));
    }

    // Types a number into a threshold's value field: click, keys, Return.
    static void typeThreshold(KvAnalysisSettingsDialog& dialog, int row, const juce::String& text)
    {
        // A rebuild still queued (after an apply) would replace the field.
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        auto& field = threshold(dialog, row).valueLabel();
        KV::Test::clickMouse(field);
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        for (auto character : text)
            KV::Test::pressKey(*editor, juce::KeyPress(static_cast<int>(character), {}, character));
        KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::returnKey));
    }

    // The project's groove width warning threshold in millimetres.
    static double projectWidth()
    {
        double width = -1.0;
        KV::Test::withProject(AccessType::Read,
                              [&width](const auto& access)
                              {
                                  width = access.getProjectSettingsConst()
                                              .m_analysis_settings.m_groove_width_warning_threshold.get()
                                              .value();
                              });
        return width;
    }

    static void expectClean(KvAnalysisSettingsDialog& dialog)
    {
        EXPECT_EQ(dialog.closeButton().getButtonText(), "Close");
        EXPECT_FALSE(dialog.applyButton().isEnabled());
        EXPECT_FALSE(dialog.okButton().isEnabled());
    }
    static void expectEdited(KvAnalysisSettingsDialog& dialog)
    {
        EXPECT_EQ(dialog.closeButton().getButtonText(), "Cancel");
        EXPECT_TRUE(dialog.applyButton().isEnabled());
        EXPECT_TRUE(dialog.okButton().isEnabled());
    }

    std::shared_ptr<KV::Test::KvUserInteractionTestDouble> m_answers;
    KV::UI::KvIUserInteraction::Ptr m_previous_answers;
    juce::Component::SafePointer<KV::UI::KvDialogWindow> m_window;
    KV::Test::KvSettingsMessageRecorder m_messages;
};

// Opened at the launcher's width 400: groups and buttons where the layout
// puts them, the dialog as high as its content, the project's values in
// micrometres. Screenshots clean and edited.
TEST_F(KvAnalysisSettingsDialogTest, OpensCleanWithTheProjectsValuesAtTheirPlaces)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getWidth(), 400);
    EXPECT_EQ(dialog->getHeight(), 375);
    EXPECT_EQ(dialog->filterGroup().getBounds(), juce::Rectangle<int>(20, 20, 360, 105));
    EXPECT_EQ(dialog->thresholdGroup().getBounds(), juce::Rectangle<int>(20, 135, 360, 175));
    EXPECT_EQ(dialog->okButton().getBounds(), juce::Rectangle<int>(280, 330, 100, 25));
    EXPECT_EQ(dialog->applyButton().getBounds(), juce::Rectangle<int>(175, 330, 100, 25));
    EXPECT_EQ(dialog->closeButton().getBounds(), juce::Rectangle<int>(70, 330, 100, 25));
    expectClean(*dialog);

    const char* names[] = {"Stylus Velocity Warning Threshold", "Groove Width Warning Threshold",
                           "Groove Depth Warning Threshold", "Land Width Warning Threshold"};
    // The record's defaults: 10 cm/s, 0.025, 0.075 and 0.01 mm.
    const char* values[] = {"10", "25", "75", "10"};
    ASSERT_EQ(dialog->thresholdGroup().getNumControls(), 4);
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(threshold(*dialog, row).nameLabel().getText(), names[row]);
        EXPECT_EQ(threshold(*dialog, row).valueLabel().getText(), values[row]);
    }
    EXPECT_EQ(threshold(*dialog, velocity_row).unitLabel().getText(), "cm/s");
    EXPECT_EQ(threshold(*dialog, width_row).unitLabel().getText(), juce::String::fromUTF8("\xC2\xB5m"));
    EXPECT_EQ(dialog->filterGroup().getNumControls(), 2);

    const auto origin = dialog->getScreenPosition();
    const auto title = dialog->thresholdGroup().getScreenBounds().removeFromTop(20);
    const juce::Image clean = KV::Test::captureRootWindowWhen([&](const juce::Image& shot)
        { return KV::Test::areaHoldsColour(shot, title, juce::Colour(0xff79c4e4), 40); });
    ASSERT_TRUE(clean.isValid());
    KV::Test::writeArtefact(clean, "analysis_settings_clean.png");
    KV_EXPECT_PIXEL(clean, origin.x + 5, origin.y + 5, 0xFF1C1C1C);
    EXPECT_TRUE(KV::Test::areaHoldsColour(clean, title, juce::Colour(0xff79c4e4), 40)) << "the group title";

    typeThreshold(*dialog, width_row, "40");
    expectEdited(*dialog);
    const auto field = threshold(*dialog, width_row).valueLabel().getScreenBounds();
    const juce::Image edited = KV::Test::captureRootWindowWhen([&](const juce::Image& shot)
        { return KV::Test::areaHoldsColour(shot, field, juce::Colour(216, 216, 82), 40); });
    KV::Test::writeArtefact(edited, "analysis_settings_edited.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(edited, field, juce::Colour(216, 216, 82), 40)) << "the typed value";
}

// Edit, edit back, Apply, Ok while busy, Ok; Close while busy does nothing;
// Escape after an edit reloads the copy.
TEST_F(KvAnalysisSettingsDialogTest, EditsReachTheProjectOnlyThroughApplyOrOk)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_DOUBLE_EQ(projectWidth(), 0.025);

    typeThreshold(*dialog, width_row, "40");
    expectEdited(*dialog);
    EXPECT_DOUBLE_EQ(projectWidth(), 0.025) << "only the copy";
    typeThreshold(*dialog, width_row, "25");
    expectClean(*dialog);

    typeThreshold(*dialog, width_row, "40");
    KV::Test::clickMouse(dialog->applyButton());
    EXPECT_NEAR(projectWidth(), 0.040, 1e-12);
    expectClean(*dialog);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    ASSERT_EQ(m_messages.analysis_origins.size(), 1u);
    EXPECT_EQ(m_messages.analysis_origins[0], SettingsChangeOrigin::SettingsDialog);
    EXPECT_TRUE(m_window->isVisible()) << "Apply keeps the window";
    EXPECT_EQ(threshold(*dialog, width_row).valueLabel().getText(), "40") << "rebuilt from the project";

    typeThreshold(*dialog, width_row, "30");
    {
        KV::Test::KvProjectDataLockHolder reader(AccessType::Read);
        ASSERT_TRUE(reader.isHeld());
        KV::Test::KvLogCapture log;
        KV::Test::clickMouse(dialog->okButton());
        EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
        EXPECT_TRUE(m_window->isVisible()) << "busy: the window stays with the edit";
        expectEdited(*dialog);
    }
    EXPECT_NEAR(projectWidth(), 0.040, 1e-12);
    KV::Test::clickMouse(dialog->okButton());
    EXPECT_NEAR(projectWidth(), 0.030, 1e-12);
    EXPECT_FALSE(m_window->isVisible());

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeThreshold(*dialog, width_row, "45");
    {
        // Close with the project busy: nothing happens at all.
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        KV::Test::clickMouse(dialog->closeButton());
        EXPECT_TRUE(m_window->isVisible());
        expectEdited(*dialog);
    }
    // Escape is the Close button's key (a real key press: button shortcuts
    // read the keyboard's state): the copy is reloaded, nothing is asked.
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*m_window, {"Escape"}));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }));
    EXPECT_TRUE(m_answers->questions().empty());
    EXPECT_NEAR(dialog->settings().m_groove_width_warning_threshold.get().value(), 0.030, 1e-12) << "reloaded";
    expectClean(*dialog);
    EXPECT_NEAR(projectWidth(), 0.030, 1e-12);
}

struct QuestionCase
{
    KvUserResponse answer;
    bool closes;
    double project_width;
    double copy_width;
};

// The window's close button with an edit pending asks Apply / Revert /
// Cancel; Cancel keeps the dialog open and its buttons still say "edited".
TEST_F(KvAnalysisSettingsDialogTest, TheCloseButtonAsksWhatBecomesOfAnEdit)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const QuestionCase cases[] = {
        {KvUserResponse::Cancel, false, 0.025, 0.040},
        {KvUserResponse::No, true, 0.025, 0.025},
        {KvUserResponse::Yes, true, 0.040, 0.040},
    };
    auto& answers = m_answers;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.answer));
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        typeThreshold(*dialog, width_row, "40");
        answers->answerThreeButtonQuestions(c.answer);
        const auto asked = answers->questions().size();
        m_window->closeButtonPressed();
        ASSERT_EQ(answers->questions().size(), asked + 1);
        EXPECT_EQ(answers->questions().back(), "ApplySettings");
        EXPECT_EQ(m_window->isVisible(), !c.closes);
        EXPECT_NEAR(projectWidth(), c.project_width, 1e-12);
        EXPECT_NEAR(dialog->settings().m_groove_width_warning_threshold.get().value(), c.copy_width, 1e-12);
        if (c.closes)
            expectClean(*dialog);
        else
            expectEdited(*dialog);
        if (m_window->isVisible())
        {
            // Back to the project's values for the next case.
            KV::Test::clickMouse(dialog->closeButton());
            ASSERT_FALSE(m_window->isVisible());
        }
    }

    // Nothing to ask without an edit. With the project busy the window keeps
    // the edit (no failed check) and asks once the project is free.
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const auto asked = answers->questions().size();
    m_window->closeButtonPressed();
    EXPECT_FALSE(m_window->isVisible());
    dialog = open();
    const double stored = projectWidth();
    typeThreshold(*dialog, width_row, "20");
    answers->answerThreeButtonQuestions(KvUserResponse::No);
    {
        KV::Test::KvFailedCheckRecorder failed_checks;
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        KV::Test::KvLogCapture log;
        m_window->closeButtonPressed();
        EXPECT_TRUE(m_window->isVisible()) << "busy: the window stays with the edit";
        EXPECT_EQ(log.count("Try Lock Failed"), 1);
        EXPECT_TRUE(failed_checks.expressions().empty());
    }
    EXPECT_EQ(answers->questions().size(), asked);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }))
        << "the close is checked again once the project is free";
    ASSERT_EQ(answers->questions().size(), asked + 1);
    EXPECT_EQ(answers->questions().back(), "ApplySettings");
    EXPECT_NEAR(projectWidth(), stored, 1e-12);
    EXPECT_NEAR(dialog->settings().m_groove_width_warning_threshold.get().value(), stored, 1e-12) << "reverted";
}

// Switching the display units while an edit is pending rebuilds the
// thresholds in mil with the edit kept and still shown as pending; a reload
// from elsewhere (a preset, a project) drops it.
TEST_F(KvAnalysisSettingsDialogTest, UnitsSwitchedWithAnEditPendingKeepTheEdit)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeThreshold(*dialog, width_row, "40");
    KV::Test::withProject(AccessType::Write,
                          [](const auto& access)
                          {
                              ASSERT_TRUE(access.getApplicationSettings().m_general_settings.m_display_units.set(
                                  KV::Data::KvDisplayUnits::Imperial, ChangeOptions::SendNotification,
                                  ChangeSource::Setter));
                          });
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Test::MessageApplicationSettingsChanged());
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_FALSE(dialog->isMetric());
    EXPECT_EQ(threshold(*dialog, width_row).unitLabel().getText(), "mil");
    // 0.04 mm is 0.04 / 0.0254 mil.
    EXPECT_EQ(threshold(*dialog, width_row).valueLabel().getText(), juce::String(0.04 / 0.0254, 2));
    EXPECT_EQ(threshold(*dialog, velocity_row).unitLabel().getText(), "cm/s");
    EXPECT_EQ(threshold(*dialog, velocity_row).valueLabel().getText(), "10");
    expectEdited(*dialog);

    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KV::Test::MessageAnalysisSettingsChanged(SettingsChangeOrigin::ProjectOrPreset));
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_NEAR(dialog->settings().m_groove_width_warning_threshold.get().value(), projectWidth(), 1e-12);
    expectClean(*dialog);
}

// The four thresholds as a user reads them, for two projects, in
// micrometres and in mils. Worked out here from the stored millimetres: a
// micrometre is a thousandth of a millimetre (no decimals), a mil a
// thousandth of an inch of 25.4 mm (two decimals); velocities stay in cm/s.
TEST_F(KvAnalysisSettingsDialogTest, EveryThresholdShowsInTheDisplayUnits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    struct Case
    {
        const char* name;
        double velocity, width, depth, land;
    };
    const Case cases[] = {{"tight", 14.0, 0.0381, 0.0889, 0.0203}, {"loose", 22.4, 0.0127, 0.1524, 0.0444}};
    const juce::String micrometre = juce::String::fromUTF8("\xC2\xB5m");
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    for (const auto& c : cases)
    {
        for (const bool metric : {true, false})
        {
            SCOPED_TRACE(juce::String(c.name) + (metric ? ", metric" : ", imperial"));
            KV::Test::withProject(
                AccessType::Write,
                [&](const auto& access)
                {
                    auto& analysis = access.getProjectSettings().m_analysis_settings;
                    analysis.m_stylus_velocity_warning_threshold.set(units::velocity::centimeters_per_second_t(c.velocity),
                                                                     ChangeOptions::SendNotification, ChangeSource::Setter);
                    for (auto [item, value] : {std::pair{&analysis.m_groove_width_warning_threshold, c.width},
                                               std::pair{&analysis.m_groove_depth_warning_threshold, c.depth},
                                               std::pair{&analysis.m_land_width_warning_threshold, c.land}})
                        item->set(units::length::millimeter_t(value), ChangeOptions::SendNotification,
                                  ChangeSource::Setter);
                    access.getApplicationSettings().m_general_settings.m_display_units.set(
                        metric ? KV::Data::KvDisplayUnits::Metric : KV::Data::KvDisplayUnits::Imperial,
                        ChangeOptions::SendNotification, ChangeSource::Setter);
                });
            KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Test::MessageApplicationSettingsChanged());
            KV::Messaging::KvMessageHandler::postMessageAsync(
                new KV::Test::MessageAnalysisSettingsChanged(SettingsChangeOrigin::ProjectOrPreset));
            ASSERT_TRUE(KV::Test::deliverPendingMessages());
            ASSERT_EQ(dialog->isMetric(), metric);

            const auto length = [&](double mm)
            {
                return metric ? std::pair{juce::String(static_cast<long long>(std::llround(mm * 1000.0))), micrometre}
                              : std::pair{juce::String(mm / 25.4 * 1000.0, 2), juce::String("mil")};
            };
            const std::pair<juce::String, juce::String> expected[] = {
                {juce::String(static_cast<long long>(std::llround(c.velocity))), "cm/s"},
                length(c.width),
                length(c.depth),
                length(c.land)};
            for (int row = 0; row < 4; ++row)
            {
                EXPECT_EQ(threshold(*dialog, row).valueLabel().getText(), expected[row].first) << "row " << row;
                EXPECT_EQ(threshold(*dialog, row).unitLabel().getText(), expected[row].second) << "row " << row;
            }
        }
    }
}

// CloseDialog hides the window for the dialog's own id (2) only.
TEST_F(KvAnalysisSettingsDialogTest, CloseDialogHidesOnlyForItsOwnId)
{
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    KV::Test::postCloseDialog(KV::UI::KvDialogId::ApplicationSettings);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_TRUE(m_window->isVisible());
    KV::Test::postCloseDialog(KV::UI::KvDialogId::AnalysisSettings);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_window->getContentComponent(), dialog) << "hidden, not deleted";
}
} // namespace

namespace
{
// A reload missed while another thread wrote the project is no fault and is
// tried again: once the lock is free the dialog reads the change.
TEST_F(KvAnalysisSettingsDialogTest, AReloadMissedWhileAnotherThreadWritesIsTriedAgain)
{
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    KV::Test::withProject(AccessType::Write, [](const auto& access) {
        ASSERT_TRUE(access.getProjectSettings().m_analysis_settings.m_groove_width_warning_threshold.set(
            units::length::millimeter_t(0.037), ChangeOptions::SendNotification, ChangeSource::Setter));
    });
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    KV::Test::KvFailedCheckRecorder failed_checks;
    {
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        KV::Messaging::KvMessageHandler::postMessageAsync(
            new KV::Test::MessageAnalysisSettingsChanged(SettingsChangeOrigin::ProjectOrPreset));
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
    }
    EXPECT_EQ(failed_checks.count("Try Lock Failed"), 0);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([dialog] {
        return std::abs(dialog->settings().m_groove_width_warning_threshold.get().value() - 0.037) < 1e-12;
    })) << "the missed reload is tried again";
}

// Another thread writes the project: a reload asked for meanwhile reads
// nothing (it reports the failed try) instead of reading beside the writer,
// and its retries leave the controls as they are: rebuilding them at every
// retry kept the message thread busy for as long as the writer held on.
TEST_F(KvAnalysisSettingsDialogTest, AReloadWhileAnotherThreadWritesReadsNothing)
{
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    const juce::Component::SafePointer<juce::Component> row(&threshold(*dialog, width_row));
    KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    KV::Test::KvLogCapture log;
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KV::Test::MessageAnalysisSettingsChanged(SettingsChangeOrigin::ProjectOrPreset));
    ASSERT_TRUE(KV::Test::deliverPendingMessages());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&log] { return log.count("Try Lock Failed") >= 3; }))
        << "the read is tried again while the writer holds on";
    EXPECT_NE(row.getComponent(), nullptr) << "the controls were rebuilt though nothing was read";
    expectClean(*dialog);
}
} // namespace

namespace
{
// A preset writes the project's analysis settings (its changes carry the
// preset domain): the copy is reloaded and the controls rebuilt later on the
// message thread, once the writer's lock is gone.
TEST_F(KvAnalysisSettingsDialogTest, APresetWritingTheSettingsReloadsTheCopy)
{
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    KV::Test::withProject(AccessType::Write,
                          [](const auto& access)
                          {
                              KV::Data::KvNotificationChangeInfo preset(KV::Data::KvNotificationAction::Preset_General);
                              ASSERT_TRUE(access.getProjectSettings()
                                              .m_analysis_settings.m_groove_width_warning_threshold.set(
                                                  units::length::millimeter_t(0.03), ChangeOptions::SendNotification,
                                                  ChangeSource::Setter));
                          });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return threshold(*dialog, width_row).valueLabel().getText() == "30"; }));
    EXPECT_NEAR(dialog->settings().m_groove_width_warning_threshold.get().value(), 0.03, 1e-12);
    expectClean(*dialog);
}
} // namespace
