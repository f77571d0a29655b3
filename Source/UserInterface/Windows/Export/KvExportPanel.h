#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "Components/ProjectData/ApplicationSettings/KvExportAudioFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Controls/KvControlSet.h"
#include "UserInterface/Windows/Export/KvExportClipReport.h"
#include "UserInterface/Windows/Export/KvExportRun.h"

namespace KV::UI
{
// What the three export pages share: the Export (also Return) and Back
// buttons, the dialog background, hiding the export window, the project-data
// read lock of an export, running an export on its worker and the messages
// to the user.
class KvExportPanel : public KvControlSet
{
public:
    ~KvExportPanel() override;

    // Installed by the export dialog; Back calls it, and it deletes the page.
    std::function<void()> m_back_callback;

    void paint(juce::Graphics& g) override;

    // Hides the nearest juce::DialogWindow above the page, if any.
    void closeDialogWindow();

    juce::TextButton& exportButton() noexcept { return m_export_button; }
    juce::TextButton& backButton() noexcept { return m_back_button; }

    // Raises Internal::TryLockError (207): the project data are busy.
    [[noreturn]] static void raiseBusy(const KvSourceLocationInfo& location);
    // Takes the project-data read lock without waiting; raises
    // Internal::TryLockError (207) when it is busy.
    static void lockForReading(KV::ProjectHandling::KvProjectDataLock& lock);
    // The same for the write lock.
    static void lockForWriting(KV::ProjectHandling::KvProjectDataLock& lock);

    // "Export Finished", naming the folder; asynchronous. A folder named
    // otherwise than the title is said; so are samples beyond full scale (the
    // clip report's text, with a warning whose title says whether the files
    // clipped or keep them).
    static void showExportFinished(const juce::File& folder, const juce::String& title, juce::Component* parent,
                                   const KvExportClipReport* clips = nullptr);
    // A warning naming the sides the export refused.
    static void showRefused(const juce::String& message, juce::Component* parent);

    // The file extension of an export audio format.
    static juce::String extensionOf(KV::Data::KvExportAudioFormat format);

protected:
    KvExportPanel();

    // The Export button's action; runs inside the try/catch wrapper.
    virtual void onExport() = 0;

    // Export bottom right, Back bottom left, margin m.
    void layoutButtons();

    // What an audio export takes from the page's settings to its worker (the
    // page may be gone before it ends), and what the worker leaves for the end.
    struct AudioExport
    {
        bool merge = false;
        bool include_issues = false;
        KV::Data::KvExportAudioFormat format = KV::Data::KvExportAudioFormat::WAV24;
        juce::File export_path;
        bool metric = false;
        juce::String title;
        juce::File folder;
        KvExportClipReport clips;
    };
    template <class Settings>
    static std::shared_ptr<AudioExport> copyAudioExport(const Settings& settings)
    {
        auto state = std::make_shared<AudioExport>();
        state->merge = settings.m_export_merge_tracks.get();
        state->include_issues = settings.m_export_include_issues.get();
        state->format = settings.m_export_audio_format.get();
        state->export_path = settings.m_export_path.get();
        return state;
    }
    // On the worker before the sides: the title, the units of the issue
    // markers and the export's new folder.
    static void beginAudioExport(AudioExport& state, const KvExportRun::Access& access);

    // Runs the steps on a worker, Export and Back off until they end. Once
    // every side is written, `finished` tells the user (given this page
    // while it lives) and the window hides. False when it did not start.
    bool startExport(KvExportRun::Steps steps, std::function<void(KvExportPanel* page)> finished);

    // The member of the application's export settings a page edits a copy of.
    template <class Settings>
    using StoredSettings = Settings KV::Data::KvExportSettings::*;

    // Copies the stored settings into the page's copy without waiting for the
    // project data; false (the copy untouched) when they are busy.
    template <class Settings>
    static bool copyStoredSettings(Settings& copy, StoredSettings<Settings> stored)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
            return false;
        // Filling the page's own copy concerns no one else.
        KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);
        copy = lock.getAccess().getApplicationSettingsConst().m_export_settings.*stored;
        return true;
    }

    // Stores the page's copy as the application's settings; raises 207 when
    // the project data are busy (the message thread never waits for them).
    template <class Settings>
    static void storeSettings(const Settings& copy, StoredSettings<Settings> stored)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        lockForWriting(lock);
        (lock.getAccess().getApplicationSettings().m_export_settings.*stored).assignFrom(copy);
    }

    // The include-issues switch is offered (and honoured) for merged WAV files only.
    template <class Settings>
    static bool includeIssuesOffered(const Settings& settings)
    {
        return settings.m_export_audio_format.get() != KV::Data::KvExportAudioFormat::FLAC &&
               settings.m_export_merge_tracks.get();
    }

    // The audio format group of both audio exports: the format, merging and,
    // where offered, the issue markers. Built under the page's action.
    template <class Settings>
    static void fillAudioFormatGroup(KvControlGroup& group, Settings& settings)
    {
        using FormatItem = decltype(settings.m_export_audio_format);
        group.clearControls();
        group.addControl(new KvRadioControl<FormatItem>(settings.m_export_audio_format, 0), 0);
        group.addControl(new KvSwitchControl(settings.m_export_merge_tracks, true, 0), 0);
        if (includeIssuesOffered(settings))
            group.addControl(new KvSwitchControl(settings.m_export_include_issues, true, 0), 0);
    }

    // A rebuild after every change of the format or of merging.
    static KV::Data::KvNotificationProfile::EntryList audioFormatRegistrations();

    // Rebuilds the controls later on the message thread, never inline: the
    // control whose change asked for it is still in its click handling. A
    // page deleted in the meantime is left alone.
    void scheduleRebuild();

private:
    void onBack();
    void setExportRunning(bool running);

    juce::TextButton m_export_button;
    juce::TextButton m_back_button;
};
} // namespace KV::UI
