#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvControlSet.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

namespace KV::ProjectHandling
{
class KvProjectDataAccessInterface;
}

namespace KV::UI
{
// Edits a private copy of the project's analysis settings (issue sorting and
// filter, warning thresholds). Apply and Ok write the copy back; Close (shown
// as Cancel while the copy differs from the project) reloads it. The copy and
// the project are compared by their hashes. The message thread only ever
// tries the project-data lock here; a busy lock skips the step and, where an
// edit would otherwise be lost, keeps the window open.
class KvAnalysisSettingsDialog final : public KvControlSet,
                                       public KV::Data::KvProjectDataChangeNotificationClient<KvAnalysisSettingsDialog>,
                                       public KV::Messaging::KvMessageListener<KvAnalysisSettingsDialog>,
                                       public KvIDialogBase,
                                       public KvDialogWindowComponent
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;
    using MessageApplicationSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationSettingsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using MessageAnalysisSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AnalysisSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;

    KvAnalysisSettingsDialog();
    ~KvAnalysisSettingsDialog() override;

    // Reloads the copy and the display units from the project.
    void updateSettings();
    // Writes the copy into the project; false when the project data was busy.
    bool applySettings();
    void updateControls() override;
    bool dialogShouldClose() override;
    void resized() override;

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    void handleMessageCloseDialog(const MessageCloseDialog& message);
    void handleMessageApplicationSettingsChanged(const MessageApplicationSettingsChanged& message);
    void handleMessageAnalysisSettingsChanged(const MessageAnalysisSettingsChanged& message);

    // For tests.
    const KV::Data::KvAnalysisSettings& settings() const { return m_settings; }
    bool isMetric() const noexcept { return m_is_metric; }
    KvControlGroup& filterGroup() { return m_filter_group; }
    KvControlGroup& thresholdGroup() { return m_threshold_group; }
    juce::TextButton& applyButton() { return m_apply_button; }
    juce::TextButton& closeButton() { return m_close_button; }
    juce::TextButton& okButton() { return m_ok_button; }

private:
    // "Cancel" and Apply/Ok enabled exactly while the copy differs from the
    // project; left as they are when the project data is busy.
    void updateButtonStates();
    void setEdited(bool edited);
    void hideWindow();

    void onApply();
    void onOk();
    void onClose();

    KV::Data::KvAnalysisSettings m_settings;
    // A read of the project's settings that found it busy is tried again.
    KvBusyProjectRetry m_busy_retry;
    // A close that found the project busy is checked again (kept apart, so
    // a pending reload does not swallow it).
    KvBusyProjectRetry m_close_retry;
    bool m_is_metric = true;
    KvControlGroup m_filter_group;
    KvControlGroup m_threshold_group;
    juce::TextButton m_apply_button;
    juce::TextButton m_close_button;
    juce::TextButton m_ok_button;
};
} // namespace KV::UI
