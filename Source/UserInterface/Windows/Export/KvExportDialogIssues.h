#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Windows/Export/KvExportPanel.h"

namespace KV::UI
{
// The export page of the issue report: sorting and level filter, the four
// analysed quantities, CSV or HTML and the export path, bound to a private
// copy of the issue-export settings. Export writes "Issues.csv" or
// "Issues.html" into a new folder named after the project under the export
// path, and only then stores the copy.
class KvExportDialogIssues : public KvExportPanel
{
public:
    KvExportDialogIssues();
    ~KvExportDialogIssues() override;

    void resized() override;
    void updateControls() override;

    // Stores the copy as the application's issue-export settings; raises 207
    // when the project data are busy.
    void applySettings();
    // Writes the report and returns it.
    juce::File exportIssues();

    KV::Data::KvExportIssueSettings& settings() noexcept { return m_settings; }
    bool settingsLoaded() const noexcept { return m_settings_loaded; }
    KvControlGroup& sortingGroup() noexcept { return m_sorting_group; }
    KvControlGroup& parametersGroup() noexcept { return m_parameters_group; }
    KvControlGroup& exportGroup() noexcept { return m_export_group; }

protected:
    void onExport() override;

private:
    // Copies the application's settings without waiting; false when busy.
    bool loadSettings();

    KV::Data::KvExportIssueSettings m_settings;
    bool m_settings_loaded = false;
    KvControlGroup m_sorting_group;
    KvControlGroup m_parameters_group;
    KvControlGroup m_export_group;
};
} // namespace KV::UI
