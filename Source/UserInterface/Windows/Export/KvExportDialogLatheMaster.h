#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ApplicationSettings/KvExportLatheMasterSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Windows/Export/KvExportPanel.h"

namespace KV::UI
{
// The export page of the lathe master: audio format, merging, issue markers,
// the cut sheet's units and track list, and the export path, bound to a
// private copy of the lathe-master export settings. Export stores the copy,
// makes a new folder named after the project under the export path and writes
// the cut sheet, the calibration tone and the master audio of every side (the
// side's and then the track's effects applied) into it.
class KvExportDialogLatheMaster : public KvExportPanel,
                                  public KV::Data::KvProjectDataChangeNotificationClient<KvExportDialogLatheMaster>
{
public:
    KvExportDialogLatheMaster();
    ~KvExportDialogLatheMaster() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr data) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    // Stores the copy as the application's lathe-master export settings;
    // raises 207 when the project data are busy.
    void applySettings();
    // Starts writing the export on a worker; includeIssues puts the issue
    // markers into merged side files. Its end tells the user and, when every
    // file was written, hides the window. False when it could not start.
    bool exportLatheMaster(bool includeIssues);

    // The include-issues switch is offered (and honoured) for merged WAV files only.
    bool includeIssuesOffered() const;

    KV::Data::KvExportLatheMasterSettings& settings() noexcept { return m_settings; }
    bool settingsLoaded() const noexcept { return m_settings_loaded; }
    KvControlGroup& audioFormatGroup() noexcept { return m_audio_format_group; }
    KvControlGroup& cutSheetGroup() noexcept { return m_cut_sheet_group; }
    KvControlGroup& exportGroup() noexcept { return m_export_group; }

protected:
    void onExport() override;

private:
    // Copies the application's settings without waiting; false when busy.
    bool loadSettings();

    KV::Data::KvExportLatheMasterSettings m_settings;
    bool m_settings_loaded = false;
    KvControlGroup m_audio_format_group;
    KvControlGroup m_cut_sheet_group;
    KvControlGroup m_export_group;
};
} // namespace KV::UI
