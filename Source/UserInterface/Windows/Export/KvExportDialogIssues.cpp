/*
 * Lets the user choose how the project's issues are sorted, filtered and formatted, then writes
 * them as one CSV or HTML report. The constructor copies the stored settings into m_settings and
 * builds the controls on that copy, so edits reach the application only through applySettings.
 * Pressing Export leads to onExport, which writes the report within the call rather than through
 * KvExportRun, hides the window and stores the copy. While m_settings_loaded is false, m_settings
 * was not filled from the application and the page has no controls.
 */
#include "UserInterface/Windows/Export/KvExportDialogIssues.h"

#include "Components/FileHandlers/KvExportNaming.h"
#include "Components/FileHandlers/Reports/KvIssueCSVWriter.h"
#include "Components/FileHandlers/Reports/KvIssueWriter.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvFileControl.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
} // namespace

KvExportDialogIssues::KvExportDialogIssues()
{
    addAndMakeVisible(m_sorting_group);
    addAndMakeVisible(m_parameters_group);
    addAndMakeVisible(m_export_group);
    // Busy project data: the page stays up without controls and copies the
    // settings again when Export is pressed.
    if (loadSettings())
        updateControls();
}

// Members go in reverse order of declaration, so the groups with their controls are destroyed
// before the m_settings they are bound to. Keep m_settings declared above the groups.
KvExportDialogIssues::~KvExportDialogIssues() = default;

bool KvExportDialogIssues::loadSettings()
{
    // The member pointer selects which record of KvExportSettings is copied; applySettings must
    // name the same one, or the page would load one record and overwrite another.
    m_settings_loaded = copyStoredSettings(m_settings, &KV::Data::KvExportSettings::m_export_issue_settings);
    return m_settings_loaded;
}

void KvExportDialogIssues::updateControls()
{
    using SortingItem = decltype(m_settings.m_issue_sorting);
    using FilterItem = decltype(m_settings.m_issue_level_filter);
    using FormatItem = decltype(m_settings.m_export_issue_format);
    KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);

    m_sorting_group.setGroupTitle(Text::translate(Text::TextIdDialogExportFilterOptionsGroup));
    m_sorting_group.setHorizontalLayout(false);
    // updateControls runs again after a late load, so each group is emptied before it is filled;
    // otherwise its controls would appear twice.
    m_sorting_group.clearControls();
    m_sorting_group.addControl(new KvRadioControl<SortingItem>(m_settings.m_issue_sorting, 0), 0);
    m_sorting_group.addControl(new KvRadioControl<FilterItem>(m_settings.m_issue_level_filter, 0), 0);

    m_parameters_group.setGroupTitle(Text::translate(Text::TextIdDialogExportParameterOptionsGroup));
    m_parameters_group.setHorizontalLayout(false);
    m_parameters_group.clearControls();
    for (auto* item : {&m_settings.m_export_issue_velocity, &m_settings.m_export_issue_width,
                       &m_settings.m_export_issue_depth, &m_settings.m_export_issue_land})
        m_parameters_group.addControl(new KvSwitchControl(*item, true, 0), 0);

    m_export_group.setGroupTitle(Text::translate(Text::TextIdDialogExportExportOptionsGroup));
    m_export_group.setHorizontalLayout(false);
    m_export_group.clearControls();
    m_export_group.addControl(new KvRadioControl<FormatItem>(m_settings.m_export_issue_format, 0), 0);
    m_export_group.addControl(
        new KvFileControl(m_settings.m_export_path, Text::translate(Text::TextIdDialogExportSelectExportDirectory)), 0);
}

void KvExportDialogIssues::resized()
{
    const float m = styleDimension(5);
    const float g = styleDimension(6);
    // The margin is taken off both sides: a page 400 wide with a margin of 10 gives 380. The two
    // groups below take their size from this one, so it has to be sized and placed first.
    m_sorting_group.setSize(static_cast<int>(static_cast<float>(getWidth()) - 2.0f * m), 0);
    KvLayout::relative(this, m_sorting_group, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, m);
    KvLayout::relative(m_sorting_group, m_parameters_group,
                       KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0, g);
    KvLayout::relative(m_parameters_group, m_export_group,
                       KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0, g);
    layoutButtons();
}

void KvExportDialogIssues::onExport()
{
    // Never store the record's defaults over the user's settings.
    if (!m_settings_loaded)
    {
        if (!loadSettings())
            raiseBusy(KV_SOURCE_LOCATION);
        scheduleRebuild();
    }
    // A raise in here skips the two calls below: the window stays open and the stored settings
    // stay as they were.
    exportIssues();
    closeDialogWindow();
    applySettings();
}

void KvExportDialogIssues::applySettings()
{
    storeSettings(m_settings, &KV::Data::KvExportSettings::m_export_issue_settings);
}

juce::File KvExportDialogIssues::exportIssues()
{
    // One read lock for the folder's name and the report (its writers read
    // under the lock this thread holds).
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // The lock object was built unlocked, so a busy project shows up here as a raise, before any
    // folder is made. The lock lasts until the function returns.
    lockForReading(lock);
    const juce::String title = lock.getAccess().getProjectDataConst().getMetadataRefConst().getTitle();
    const juce::File folder = KvExportNaming::createExportDirectory(m_settings.m_export_path.get(), title);
    juce::File report;
    if (m_settings.m_export_issue_format.get() == KV::Data::KvExportIssueFormat::Csv)
    {
        report = KvExportNaming::newFileInFolder(folder, "Issues.csv");
        KV::FileHandling::KvIssueCSVWriter(m_settings).write(report, true);
    }
    else
    {
        report = KvExportNaming::newFileInFolder(folder, "Issues.html");
        KV::FileHandling::KvIssueWriter(m_settings).write(report, true);
    }
    // The file's presence is what decides success here; when it is absent, the raise leaves before
    // the finished message can be shown.
    if (!report.existsAsFile())
        KvSafeFileWriter::raiseWriteError(report, KV_SOURCE_LOCATION);
    showExportFinished(folder, title, nullptr);
    return report;
}
} // namespace KV::UI
