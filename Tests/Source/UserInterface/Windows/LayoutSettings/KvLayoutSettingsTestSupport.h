/*
 * Gives tests of the layout settings dialog a fixture that opens the real dialog, changes the
 * project behind it and types into its rows. Project data goes in under write access and comes
 * back as a copy under read access. Every change made here is followed by a posted message and a
 * drained queue, so an open dialog has been told before the next step. The open() method keeps the
 * window in m_window, and a test relies on it later to wait for the closing. A double installed
 * for the fixture's lifetime takes the message boxes.
 */
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Controls/KvRotaryRow.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindow.h"
#include "UserInterface/Windows/LayoutSettings/KvLayoutSettingsDialog.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"

namespace KV::Test
{
using MessageLayoutSettingsChanged = KV::UI::KvLayoutSettingsDialog::MessageLayoutSettingsChanged;

// The user-interaction double that also keeps the texts of the message
// boxes and runs a probe when one is shown (what the user sees then).
class KvAlertRecorder : public KvUserInteractionTestDouble
{
public:
    void showMessageBox(int icon, const juce::String& title, const juce::String& message,
                        const juce::String& button) override
    {
        // The base double handles the box first, so the probe runs after it.
        KvUserInteractionTestDouble::showMessageBox(icon, title, message, button);
        // The probe runs while the entry is being built, so during the call this alert is not yet
        // in the list. Without a probe the last field stays empty, because calling an empty
        // std::function would throw.
        alerts.push_back({icon, title, message, button, on_alert ? on_alert() : juce::String()});
    }

    struct Alert
    {
        int icon;
        juce::String title;
        juce::String message;
        juce::String button;
        // What on_alert returned for this box; empty when no probe was set.
        juce::String seen;
    };
    std::vector<Alert> alerts;
    std::function<juce::String()> on_alert;
};

// Stores a record layout and its four diameters (lead-in start, lead-in end,
// audio end, lock-out; millimetres) as a loaded project holds them.
inline void setRecordDiameters(KV::Data::KvRecordSettings& record, KV::Data::KvRecordLayout layout,
                               const std::array<double, 4>& millimetres)
{
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    // The layout goes in before the diameters, so if a listener answers the layout change by
    // writing diameters, the given values still win.
    record.m_record_layout.set(layout, ChangeOptions::SendNotification, ChangeSource::Assignment);
    // The order must match that of the millimetres array, because the two are paired by position.
    auto items = {&record.m_lead_in_start_diameter, &record.m_lead_in_end_diameter, &record.m_audio_end_diameter,
                  &record.m_lock_out_diameter};
    std::size_t i = 0;
    for (auto* item : items)
        item->set(units::length::millimeter_t(millimetres[i++]), ChangeOptions::SendNotification,
                  ChangeSource::Assignment);
}

// The layout settings dialog opened through the launcher, with questions
// and alerts answered by the double.
class KvLayoutSettingsTest : public KvUITest
{
protected:
    KvLayoutSettingsTest()
        : m_answers(std::make_shared<KvAlertRecorder>()),
          m_previous_answers(KV::UI::KvIUserInteraction::setUserInteraction(m_answers))
    {
    }
    // Puts back whatever was installed before, so a later test does not talk to this fixture's
    // double.
    ~KvLayoutSettingsTest() override { KV::UI::KvIUserInteraction::setUserInteraction(m_previous_answers); }

    // Returns null when the window is not found, does not show, cannot take the focus or holds
    // another kind of content, so callers assert on the result. Each call points m_window at the
    // newly found window.
    KV::UI::KvLayoutSettingsDialog* open()
    {
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showLayoutSettings(nullptr);
        m_window = dynamic_cast<KV::UI::KvDialogWindow*>(findDialogWindow("Rudizur Ovure Settings"));
        // A cast of null gives null, so a missing window and one of another type both end here.
        if (m_window == nullptr)
            return nullptr;
        // Key presses need a showing window with a native peer and the focus, so all three are
        // secured before the dialog is handed out.
        if (!pumpMessageLoopUntil([this] { return m_window->isShowing() && m_window->getPeer() != nullptr; }) ||
            !focusWindow(*m_window))
            return nullptr;
        return dynamic_cast<KV::UI::KvLayoutSettingsDialog*>(m_window->getContentComponent());
    }

    // Changes the project's layout settings as a loaded project would and
    // tells the dialog.
    static void changeProject(const std::function<void(KV::Data::KvProjectSettings&)>& change)
    {
        withProject(KV::ProjectHandling::AccessType::Write,
                    [&change](const auto& access) { change(access.getProjectSettings()); });
        // Posted after the write, so the dialog reads the changed project when the message
        // arrives.
        KV::Messaging::KvMessageHandler::postMessageAsync(
            new MessageLayoutSettingsChanged(KV::Data::SettingsChangeOrigin::ProjectOrPreset));
        // A failed assertion leaves only this function. The calling test runs on unless it checks
        // for a fatal failure itself.
        ASSERT_TRUE(deliverPendingMessages());
    }

    // Returns a copy, so a test can compare values after the read access has ended, and later
    // changes to the project do not alter it.
    static KV::Data::KvLayoutSettings projectLayout()
    {
        KV::Data::KvLayoutSettings copy;
        withProject(KV::ProjectHandling::AccessType::Read,
                    [&copy](const auto& access) { copy = access.getProjectSettingsConst().m_layout_settings; });
        return copy;
    }

    static void setDisplayMetric(bool metric)
    {
        withProject(KV::ProjectHandling::AccessType::Write,
                    [metric](const auto& access)
                    {
                        access.getApplicationSettings().m_general_settings.m_display_units.set(
                            metric ? KV::Data::KvDisplayUnits::Metric : KV::Data::KvDisplayUnits::Imperial,
                            Orlisk::Typewrapper::ChangeOptions::SendNotification,
                            Orlisk::Typewrapper::ChangeSource::Setter);
                    });
        // The message is sent even when the units were already the wanted ones.
        KV::Messaging::KvMessageHandler::postMessageAsync(new MessageApplicationSettingsChanged());
        ASSERT_TRUE(deliverPendingMessages());
    }

    // Runs the check for every case (each with a name) in metric and then
    // imperial display units, traced by both; stops at the first fatal
    // failure and leaves the units metric.
    template <class Cases, class Check>
    static void forEachCaseInBothUnits(const Cases& cases, Check&& check)
    {
        for (const auto& c : cases)
        {
            // Two cases give four runs: the first in metric, the first in imperial, then the
            // second in both.
            for (const bool metric : {true, false})
            {
                SCOPED_TRACE(juce::String(c.name) + (metric ? ", metric" : ", imperial"));
                setDisplayMetric(metric);
                check(c, metric);
                // A fatal failure inside the check returns only from the check, so it is looked up
                // here. This return skips the last setDisplayMetric, and the units stay as the
                // failing run had them; a fixture can restore them in its TearDown.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
        setDisplayMetric(true);
    }

    // The row counts from 0 within the group and must hold a rotary row, since the cast result is
    // dereferenced directly.
    static KV::UI::KvRotaryRow& rotary(KV::UI::KvControlGroup& group, int row)
    {
        return *dynamic_cast<KV::UI::KvRotaryRow*>(group.getControl(row));
    }

    // Types a number into a rotary row's value field: click, keys, Return;
    // then lets the queued rebuild run.
    static void typeInto(KV::UI::KvControlGroup& group, int row, const juce::String& text)
    {
        // Work still queued from earlier steps runs first, so it cannot close the editor halfway
        // through the typing.
        ASSERT_TRUE(deliverPendingMessages());
        typeWithoutPumping(group, row, text);
        ASSERT_TRUE(deliverPendingMessages());
        ASSERT_TRUE(deliverPosted());
    }
    // The typing part of typeInto, for tests that look at the dialog before the queued work is
    // delivered. The caller must deliver the messages afterwards.
    static void typeWithoutPumping(KV::UI::KvControlGroup& group, int row, const juce::String& text)
    {
        auto* control = dynamic_cast<KV::UI::KvRotaryRow*>(group.getControl(row));
        ASSERT_NE(control, nullptr);
        auto& field = control->valueLabel();
        // The click opens the label's editor; without one getCurrentTextEditor gives null and the
        // next assertion stops the typing.
        clickMouse(field);
        // A window of another test taking the focus closes the editor.
        juce::Component::SafePointer<juce::TextEditor> editor(field.getCurrentTextEditor());
        ASSERT_NE(editor, nullptr);
        // With the old text selected the first key replaces it, so 0.5 typed over 35 reads 0.5 and
        // not a mix of both.
        editor->selectAll();
        for (auto character : text)
        {
            ASSERT_NE(editor, nullptr) << "the editor closed while typing";
            // The third argument is the text character, which is what the editor inserts.
            pressKey(*editor, juce::KeyPress(static_cast<int>(character), {}, character));
        }
        ASSERT_NE(editor, nullptr) << "the editor closed while typing";
        // Return ends the edit and commits the text to the label.
        pressKey(*editor, juce::KeyPress(juce::KeyPress::returnKey));
    }

    // The state with nothing to write: the third button offers Close, and neither Apply nor Ok can
    // be clicked.
    static void expectClean(KV::UI::KvLayoutSettingsDialog& dialog)
    {
        EXPECT_EQ(dialog.closeButton().getButtonText(), "Close");
        EXPECT_FALSE(dialog.applyButton().isEnabled());
        EXPECT_FALSE(dialog.okButton().isEnabled());
    }
    static void expectEdited(KV::UI::KvLayoutSettingsDialog& dialog)
    {
        EXPECT_EQ(dialog.closeButton().getButtonText(), "Cancel");
        EXPECT_TRUE(dialog.applyButton().isEnabled());
        EXPECT_TRUE(dialog.okButton().isEnabled());
    }

    // Must be declared before m_previous_answers: members are built in declaration order, and the
    // initialiser of the second one installs this double.
    std::shared_ptr<KvAlertRecorder> m_answers;
    KV::UI::KvIUserInteraction::Ptr m_previous_answers;
    // Does not own the window and turns null when it is deleted.
    juce::Component::SafePointer<KV::UI::KvDialogWindow> m_window;
};
} // namespace KV::Test
