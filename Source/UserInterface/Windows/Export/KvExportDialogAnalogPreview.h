#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ApplicationSettings/KvExportPreviewSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Windows/Export/KvExportPanel.h"

namespace KV::UI
{
// The export page of the analog preview: audio format, merging, issue
// markers and the export path, bound to a private copy of the export preview
// settings. Export stores the copy and writes the traced preview audio of
// every side (or of every track's stretch of it) into a new folder named
// after the project under the export path.
class KvExportDialogAnalogPreview : public KvExportPanel,
                                    public KV::Data::KvProjectDataChangeNotificationClient<KvExportDialogAnalogPreview>
{
public:
    // Raises 207 when the project data are busy: the page is not built.
    KvExportDialogAnalogPreview();
    ~KvExportDialogAnalogPreview() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr data) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    // Stores the copy as the application's export preview settings;
    // raises 207 when the project data are busy.
    void applySettings();
    // Starts writing the export on a worker; its end tells the user and,
    // when every file was written, hides the window. False when a side's
    // preview is missing or shorter than its audio (the user is told,
    // nothing is written) or the export could not start.
    bool exportAnalogPreview();

    // The include-issues switch is shown for merged WAV files only.
    bool includeIssuesOffered() const;

    KV::Data::KvExportPreviewSettings& settings() noexcept { return m_settings; }
    KvControlGroup& audioFormatGroup() noexcept { return m_audio_format_group; }
    KvControlGroup& exportGroup() noexcept { return m_export_group; }

protected:
    void onExport() override;

private:
    KV::Data::KvExportPreviewSettings m_settings;
    KvControlGroup m_audio_format_group;
    KvControlGroup m_export_group;
};
} // namespace KV::UI
