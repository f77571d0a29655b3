#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Components/ProjectData/ProjectSettings/KvDebugSettings.h"
#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"
#include "Components/ProjectData/ProjectSettings/KvLayoutSettingsPlaces.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Windows/DialogWindow/KvSettingsEditDialog.h"

namespace KV::UI
{
// How a side is cut: lathe and pitch computer, calibration, record format,
// groove, lead-in, marker, lead-out and pitch/depth control, edited in
// private copies of the project's layout and debug settings. Apply and Ok
// write the copies; Close (shown as Cancel while they differ from what was
// loaded) reloads them. Only a lathe and pitch computer that work together
// can be applied. The project is only ever try-locked from here.
class KvLayoutSettingsDialog final : public KvSettingsEditDialog,
                                     public KV::Data::KvProjectDataChangeNotificationClient<KvLayoutSettingsDialog>,
                                     public KV::Messaging::KvMessageListener<KvLayoutSettingsDialog>
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;
    using MessageApplicationSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationSettingsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using MessageLayoutSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    using LinesPerInchItem = KV::Data::KvSettingsUnitRangeItem<units::KV::pitch::lines_per_inch_t>;

    KvLayoutSettingsDialog();
    ~KvLayoutSettingsDialog() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    // Reloads the copies from the project (controls not rebuilt).
    bool updateSettings() override;
    // Writes the copies into the project; false when the project data was
    // busy or the lathe and pitch computer do not work together.
    bool applySettings() override;

    void handleMessageCloseDialog(const MessageCloseDialog& message);
    void handleMessageApplicationSettingsChanged(const MessageApplicationSettingsChanged& message);
    void handleMessageLayoutSettingsChanged(const MessageLayoutSettingsChanged& message);

    // For tests.
    KV::Data::KvLayoutSettings& layoutSettings() { return m_layout_settings; }
    KV::Data::KvDebugSettings& debugSettings() { return m_debug_settings; }
    KV::Data::KvSettingsEnumItem<KV::Data::KvPitchComputer>& pitchComputer() { return m_pitch_computer; }
    LinesPerInchItem& markerPitchLpi() { return m_marker_pitch_lpi; }
    LinesPerInchItem& leadOutPitchLpi() { return m_lead_out_pitch_lpi; }
    bool isMetric() const noexcept { return m_display_metric; }
    bool isPairSupported() const;
    KvControlGroup& latheGroup() { return m_lathe_group; }
    KvControlGroup& calibrationGroup() { return m_calibration_group; }
    KvControlGroup& recordGroup() { return m_record_group; }
    KvControlGroup& grooveGroup() { return m_groove_group; }
    KvControlGroup& pitchControlGroup() { return m_pitch_control_group; }
    KvControlGroup& leadInGroup() { return m_lead_in_group; }
    KvControlGroup& leadOutGroup() { return m_lead_out_group; }
    KvControlGroup& markerGroup() { return m_marker_group; }
    KvControlGroup& advancedGroup() { return m_advanced_group; }
    juce::TextButton& debugSettingsButton() { return m_debug_settings_button; }
    juce::TextButton& helpButton() { return m_help_button; }
    // Opens the window of the custom record diameters (the record-layout
    // control's extra button).
    void showCustomRecordLayout();
    void showDebugSettings();

private:
    bool isFullGrooveSet() const;
    // The pitch computers offered for the lathe model of the copy.
    void narrowPitchComputers();
    KvControlGroup& controlGroup(KV::Data::KvLayoutSettingsGroup group);
    // The control of a setting where the dialog shows it.
    juce::Component* makeControl(const KV::Data::KvLayoutSettingsPlaces::Place& place);
    // "Cancel" with Apply/Ok enabled while the copies differ from what was
    // loaded; Apply/Ok stay disabled for a pair that does not work together.
    void updateButtonStates() override;
    std::optional<bool> differsFromProject() override;
    void mirrorLinesPerInch(bool to_lines_per_inch, KV::Data::KvMillimetreRangeItem& pitch, LinesPerInchItem& lpi);
    void showSecondaryWindow(std::unique_ptr<juce::Component> content, const juce::String& title);

    KV::Data::KvLayoutSettings m_layout_settings;
    KV::Data::KvDebugSettings m_debug_settings;
    std::size_t m_settings_hash = 0;
    std::size_t m_debug_settings_hash = 0;
    bool m_display_metric = true;
    // A read of the project's settings that found it busy is tried again.
    KvBusyProjectRetry m_busy_retry;
    // A lathe and pitch computer that do not work together were loaded and
    // the user has not chosen another pair since.
    bool m_unsupported_pair_loaded = false;
    KV::Data::KvSettingsEnumItem<KV::Data::KvPitchComputer> m_pitch_computer{KV::Data::ItemId::PitchComputer};
    LinesPerInchItem m_marker_pitch_lpi{KV::Data::ItemId::MarkerPitch};
    LinesPerInchItem m_lead_out_pitch_lpi{KV::Data::ItemId::LeadOutPitch};

    KvControlGroup m_lathe_group;
    KvControlGroup m_calibration_group;
    KvControlGroup m_record_group;
    KvControlGroup m_groove_group;
    KvControlGroup m_pitch_control_group;
    KvControlGroup m_lead_in_group;
    KvControlGroup m_lead_out_group;
    KvControlGroup m_marker_group;
    KvControlGroup m_advanced_group;
    juce::TextButton m_debug_settings_button;
    juce::TextButton m_help_button;
    juce::Component::SafePointer<juce::DialogWindow> m_secondary_window;
};
} // namespace KV::UI
