#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Windows/DialogWindow/KvSettingsEditDialog.h"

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
class KvAnalysisSettingsDialog final : public KvSettingsEditDialog,
                                       public KV::Data::KvProjectDataChangeNotificationClient<KvAnalysisSettingsDialog>,
                                       public KV::Messaging::KvMessageListener<KvAnalysisSettingsDialog>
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
    bool updateSettings() override;
    // Writes the copy into the project; false when the project data was busy.
    bool applySettings() override;
    void updateControls() override;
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

private:
    std::optional<bool> differsFromProject() override;
    // "Cancel" and Apply/Ok enabled exactly while the copy differs from the
    // project; left as they are when the project data is busy.
    void updateButtonStates() override;
    void closingUnedited() override;

    KV::Data::KvAnalysisSettings m_settings;
    // A read of the project's settings that found it busy is tried again.
    KvBusyProjectRetry m_busy_retry;
    bool m_is_metric = true;
    KvControlGroup m_filter_group;
    KvControlGroup m_threshold_group;
};
} // namespace KV::UI
