/*
 * Gives the export pages their common frame: the Export and Back buttons, locking, the start and
 * end of a background run, and the closing message. A click on Export calls the derived page's
 * onExport; pages that export audio then pass their steps to startExport, which disables the
 * buttons, adds the page's own end handling and starts the run. Work that is posted or finishes
 * later holds the page through a SafePointer, because the page can be deleted in the meantime.
 */
#include "UserInterface/Windows/Export/KvExportPanel.h"

#include "Components/FileHandlers/KvExportNaming.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::ProjectHandling::AccessType;

void showMessage(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                 juce::Component* parent)
{
    // Without a registered user interaction the message is dropped silently, so callers cannot
    // count on it having been seen.
    if (auto user = KvIUserInteraction::getUserInteraction())
        user->showMessage(parent, static_cast<int>(icon), title.toStdString(), true, message.toStdString());
}
} // namespace

KvExportPanel::KvExportPanel()
{
    addAndMakeVisible(m_export_button);
    m_export_button.setButtonText(Text::translate(Text::TextIdDialogButtonsExport));
    m_export_button.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    // The wrapper catches what onExport raises, such as busy project data, so that it does not
    // escape into the message loop. The call is virtual and made at click time, when the derived
    // page is complete.
    m_export_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { onExport(); });
    addAndMakeVisible(m_back_button);
    m_back_button.setButtonText(Text::translate(Text::TextIdDialogButtonsBack));
    m_back_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { onBack(); });
}

KvExportPanel::~KvExportPanel() = default;

void KvExportPanel::onBack()
{
    // The callback deletes this page: it runs on its own turn of the loop,
    // not inside the Back button's click handling.
    juce::Component::SafePointer<KvExportPanel> page(this);
    juce::MessageManager::callAsync(KV::ErrorHandling::KvTryCatchWrappedCallable(
        [page]
        {
            // The pointer is null if the page was deleted before this turn. The callback is copied
            // to a local first: it deletes the page, and with it the m_back_callback member that
            // would otherwise be destroyed while running.
            if (auto* self = page.getComponent())
                if (auto callback = self->m_back_callback)
                    callback();
        }));
}

void KvExportPanel::paint(juce::Graphics& g)
{
    g.fillAll(styleColour(6));
}

void KvExportPanel::closeDialogWindow()
{
    // The window is only hidden, not deleted, so the page lives on and posted work can still reach
    // it. Outside a dialog window this does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible(false);
}

void KvExportPanel::layoutButtons()
{
    const float m = styleDimension(5);
    const int w = static_cast<int>(styleDimension(10));
    const int h = static_cast<int>(styleDimension(11));
    m_export_button.setSize(w, h);
    KvLayout::relative(this, m_export_button, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, m, m);
    m_back_button.setSize(w, h);
    KvLayout::relative(this, m_back_button, KvLayout::AlignLeftEdge | KvLayout::AlignBottomEdge, m, m);
}

void KvExportPanel::setExportRunning(bool running)
{
    // Export is disabled so that a second run cannot be started from this page, and Back because
    // it would delete the page during the run.
    m_export_button.setEnabled(!running);
    m_back_button.setEnabled(!running);
}

void KvExportPanel::beginAudioExport(AudioExport& state, const KvExportRun::Access& access)
{
    // The title is kept exactly as the project has it, since showExportFinished compares it with
    // the folder's form of the name. It must be read before the folder is created from it.
    state.title = access.getProjectDataConst().getMetadataRefConst().getTitle();
    state.metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    state.folder = KvExportNaming::createExportDirectory(state.export_path, state.title);
}

bool KvExportPanel::startExport(KvExportRun::Steps steps, std::function<void(KvExportPanel*)> finished)
{
    const juce::Component::SafePointer<KvExportPanel> page(this);
    // Replaces any finished step the caller may have set; a page's own ending belongs in the
    // finished argument.
    steps.finished = [page, finished = std::move(finished)]
    {
        finished(page.getComponent());
        // Tested again after the call, because the page may have been deleted while the message
        // was handled.
        if (page != nullptr)
            page->closeDialogWindow();
    };
    steps.ended = [page]
    {
        if (page != nullptr)
            page->setExportRunning(false);
    };
    // Disabled before the start, so that an early ended step is not undone by a later disabling.
    setExportRunning(true);
    return KvExportRun::start(std::move(steps), this);
}

KV::Data::KvNotificationProfile::EntryList KvExportPanel::audioFormatRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    // These two ids are the settings that decide whether the include-issues switch is offered.
    entry->enabled_ids = {KV::Data::ItemId::ExportAudioFormat, KV::Data::ItemId::ExportMergeTracks};
    return {entry};
}

void KvExportPanel::scheduleRebuild()
{
    juce::Component::SafePointer<KvExportPanel> page(this);
    const auto flags = KV::Threading::NonBlocking | KV::Threading::ForceAsync;
    KV::Threading::KvMainThreadTask::TaskData task(KV_SOURCE_LOCATION, flags,
                                                   [page]
                                                   {
                                                       if (auto* self = page.getComponent())
                                                       {
                                                           // The controls are replaced first and then laid out.
                                                           // JUCE calls resized by itself only when the size
                                                           // changes, which a rebuild need not cause, hence the
                                                           // direct call.
                                                           self->updateControls();
                                                           self->resized();
                                                       }
                                                   });
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION, flags);
}

void KvExportPanel::raiseBusy(const KvSourceLocationInfo& location)
{
    KV::FileHandling::ProjectFileErrors::raise<KV::ErrorHandling::ErrorCode::Internal::TryLockError>(location, {});
}

void KvExportPanel::lockForReading(KV::ProjectHandling::KvProjectDataLock& lock)
{
    // Does not wait for the lock: a refusal becomes a raise, so code after this call can rely on
    // holding it. The caller owns the lock object and so decides how long it is held.
    if (!lock.tryLock(AccessType::Read))
        raiseBusy(KV_SOURCE_LOCATION);
}

void KvExportPanel::lockForWriting(KV::ProjectHandling::KvProjectDataLock& lock)
{
    if (!lock.tryLock(AccessType::Write))
        raiseBusy(KV_SOURCE_LOCATION);
}

void KvExportPanel::showExportFinished(const juce::File& folder, const juce::String& title, juce::Component* parent,
                                       const KvExportClipReport* clips)
{
    // A null report and a report without text are treated alike: no extra paragraph and the plain
    // information title.
    const juce::String clipped = clips != nullptr ? clips->getText() : juce::String();
    juce::String message =
        Text::translateAndReplace(Text::TextIdDialogExportExportMessage, {"ExportPath", folder.getFullPathName()});
    // A title that could not be the folder's name as it is.
    if (title.isNotEmpty() && KvExportNaming::folderTitle(title) != title)
        message << "\n\n"
                << Text::translateAndReplace(Text::TextIdDialogExportFolderRenamedMessage,
                                             {"Folder", folder.getFileName()});
    if (clipped.isNotEmpty())
        message << "\n\n" << clipped;
    const bool warn = clipped.isNotEmpty();
    // clips is read only when warn is true, which needs text from a report, so it is not null
    // there. The title then tells clips in the written files apart from the other reported case.
    const auto& title_id = !warn                    ? Text::TextIdDialogExportExportTitle
                           : clips->clipsInFiles() ? Text::TextIdDialogExportClippedTitle
                                                   : Text::TextIdDialogExportKeptTitle;
    showMessage(warn ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                Text::translate(title_id), message, parent);
}

void KvExportPanel::showRefused(const juce::String& message, juce::Component* parent)
{
    showMessage(juce::MessageBoxIconType::WarningIcon, Text::translate(Text::TextIdDialogAlertErrorTitle), message,
                parent);
}

juce::String KvExportPanel::extensionOf(KV::Data::KvExportAudioFormat format)
{
    // The dot is part of the result, so it can be appended directly: "Calibration" becomes
    // "Calibration.flac". Every format other than FLAC gets ".wav", including one added later.
    return format == KV::Data::KvExportAudioFormat::FLAC ? ".flac" : ".wav";
}
} // namespace KV::UI
