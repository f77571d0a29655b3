/*
 * Runs the effects dialog for a side or a track and writes the result back into the project, with
 * the lookups and messages this needs. The dialog edits a clone while commands are paused. When it
 * closes, commands resume, and an accepted result is copied into the target under the write lock.
 * The target is remembered by its id and looked up again at that point, so no pointer into the
 * project outlives a lock.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectsDialog.h"

namespace KV::UI
{
// The result points into the project itself, so it is valid only while the caller holds the lock
// and the sides are not changed. An unknown id gives null.
KV::Data::KvSide* KvTracksTreeRowActions::findSide(KV::Data::KvProjectData& project, const juce::Uuid& id)
{
    for (auto& side : project.getSidesRef())
        if (side.getUuid() == id)
            return &side;
    return nullptr;
}

KV::Data::KvTrack* KvTracksTreeRowActions::findTrack(KV::Data::KvProjectData& project, const juce::Uuid& id)
{
    // Searches every side, so a track is still found after it moved to another one.
    for (auto& side : project.getSidesRef())
        for (auto& track : side.getTracksRef())
            if (track.getUuid() == id)
                return &track;
    return nullptr;
}

void KvTracksTreeRowActions::postMessage(KV::Messaging::KvMessageId id)
{
    using KV::Messaging::KvMessageHandler;
    using KV::Messaging::KvMessageId;
    // Each message is a type of its own, so an id known at run time has to be mapped to its class
    // here. A new id needs a case, or it ends at the assertion.
    switch (id)
    {
    case KvMessageId::PauseAllCommands:
        KvMessageHandler::postMessageAsync(new MessagePauseAllCommands());
        break;
    case KvMessageId::ResumeAllCommands:
        KvMessageHandler::postMessageAsync(new MessageResumeAllCommands());
        break;
    case KvMessageId::EffectSettingsChanged:
        KvMessageHandler::postMessageAsync(new MessageEffectSettingsChanged());
        break;
    case KvMessageId::TrackTitlesChanged:
        KvMessageHandler::postMessageAsync(new MessageTrackTitlesChanged());
        break;
    case KvMessageId::TrackSelectionChanged:
        KvMessageHandler::postMessageAsync(new MessageTrackSelectionChanged());
        break;
    default:
        KV_ASSERT(!"Message not posted by the tracks tree");
        break;
    }
}

void KvTracksTreeRowActions::showEffectsDialog(const juce::String& heading,
                                               std::shared_ptr<KV::Data::KvAudioEffectsContainer> clone,
                                               const juce::Uuid& target, bool isSide)
{
    auto* style = InterfaceManager().getInterface<Style::KvIStyle>();
    auto dialog = std::make_unique<KvEffectsDialog>(heading, clone);
    dialog->resized();

    juce::DialogWindow::LaunchOptions options;
    // The window's options take over the dialog, which is why the pointer is released from the
    // unique_ptr.
    options.content.setOwned(dialog.release());
    options.dialogTitle = KV::Resources::translate(KV::Resources::TextIdDialogEffectsTitle);
    options.dialogBackgroundColour = style->getColour(Style::ColourId{6});
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    auto* window = options.create();
    // Returns at once; the callback runs when the window closes, and the last argument has the
    // window deleted then. The callback holds its own share of the clone and a copy of the id,
    // because the dialog and the caller's arguments may be gone by that time. The wrapper catches
    // what effectsDialogClosed() throws when the lock is busy.
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [clone, target, isSide](int result)
                                {
                                    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                                        KV_SOURCE_LOCATION,
                                        [&] { effectsDialogClosed(result, clone, target, isSide); },
                                        KV::ErrorHandling::defaultCatchFunction,
                                        KV::ErrorHandling::defaultFinallyData);
                                }),
                            true);
    postMessage(KV::Messaging::KvMessageId::PauseAllCommands);
}

void KvTracksTreeRowActions::effectsDialogClosed(int result,
                                                 const std::shared_ptr<KV::Data::KvAudioEffectsContainer>& clone,
                                                 const juce::Uuid& target, bool isSide)
{
    // Comes first so that commands resume on every path, including a cancelled dialog, a vanished
    // target and a busy lock that throws.
    postMessage(KV::Messaging::KvMessageId::ResumeAllCommands);
    // Only 1 counts as accepted; with any other result the edited clone is dropped.
    if (result != 1)
        return;

    namespace EH = KV::ErrorHandling;
    using KV::ProjectHandling::AccessType;
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    // Other threads read the effects under the lock: they are never replaced
    // without it. A busy lock keeps the old effects and is reported.
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   KV_SOURCE_LOCATION, lock.tryLock(AccessType::Write));
    auto& project = lock.getAccess().getProjectData();
    if (isSide)
    {
        // A side that no longer exists is no error: nothing is changed and no
        // EffectSettingsChanged is posted.
        auto* side = findSide(project, target);
        if (side == nullptr)
            return;
        side->setEffectsContainer(*clone);
    }
    else
    {
        auto* track = findTrack(project, target);
        if (track == nullptr)
            return;
        track->setEffectsContainer(*clone);
    }
    // Released before the message goes out, so that a receiver reading the new effects does not
    // meet this lock.
    lock.unlock(AccessType::Write);
    postMessage(KV::Messaging::KvMessageId::EffectSettingsChanged);
}
} // namespace KV::UI
