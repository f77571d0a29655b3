/*
 * Gives settings dialogs their Apply, Ok and Close buttons and decides what happens to pending
 * edits when the window closes. Ok writes and then hides, Close reloads and then hides, and
 * dialogShouldClose compares with the project and asks the user when something differs. Hiding
 * keeps the dialog and its controls alive, which is why edits that are given up are replaced by a
 * reload.
 */
#include "UserInterface/Windows/DialogWindow/KvSettingsEditDialog.h"

#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

namespace KV::UI
{
namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
namespace Text = KV::Resources;
} // namespace

KvSettingsEditDialog::KvSettingsEditDialog(KvDialogId dialog_id) : KvIDialogBase(dialog_id) {}

// The constructor adds no buttons, so a dialog has them only after this call. Apply and Ok start
// disabled until showEdited allows them.
void KvSettingsEditDialog::addEditButtons()
{
    namespace EH = KV::ErrorHandling;
    addAndMakeVisible(m_apply_button);
    m_apply_button.setButtonText(Text::translate(Text::TextIdDialogButtonsApply));
    m_apply_button.setEnabled(false);
    m_apply_button.onClick = EH::KvTryCatchWrappedCallable([this] { applySettings(); });

    addAndMakeVisible(m_ok_button);
    m_ok_button.setButtonText(Text::translate(Text::TextIdDialogButtonsOk));
    // A disabled button ignores its shortcut, so Return does nothing until there is something to
    // apply.
    m_ok_button.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    m_ok_button.setEnabled(false);
    m_ok_button.onClick = EH::KvTryCatchWrappedCallable([this] { onOk(); });

    addAndMakeVisible(m_close_button);
    m_close_button.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    m_close_button.setButtonText(Text::translate(Text::TextIdDialogButtonsClose));
    m_close_button.onClick = EH::KvTryCatchWrappedCallable([this] { onClose(); });
}

// The flags are separate so that edits which cannot be applied still turn Close into Cancel while
// Apply and Ok stay off.
void KvSettingsEditDialog::showEdited(bool edited, bool can_apply)
{
    m_close_button.setButtonText(
        Text::translate(edited ? Text::TextIdDialogButtonsCancel : Text::TextIdDialogButtonsClose));
    m_apply_button.setEnabled(can_apply);
    m_ok_button.setEnabled(can_apply);
}

void KvSettingsEditDialog::hideDialogWindow()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible(false);
}

void KvSettingsEditDialog::reloadSettings()
{
    if (updateSettings())
        updateControls();
}

void KvSettingsEditDialog::onOk()
{
    // Hidden only once written: a busy project keeps the window and its edits.
    if (applySettings())
        hideDialogWindow();
}

void KvSettingsEditDialog::onClose()
{
    // The read lock covers the reload. If it is not granted, the method returns before touching
    // anything, and the window stays open with its edits.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    reloadSettings();
    lock.unlock(AccessType::Read);
    hideDialogWindow();
}

bool KvSettingsEditDialog::dialogShouldClose()
{
    // Empty means the comparison could not be made, which is handled apart from "differs" and
    // "same".
    std::optional<bool> differs;
    {
        // Lives for the comparison only; applySettings and reloadSettings further down run outside
        // it.
        KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
            KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
        differs = differsFromProject();
    }
    if (!differs.has_value())
    {
        // Busy for a moment: the window stays with its edits and the close
        // is checked again, so nothing pending is dropped unasked.
        m_close_retry.retryLater(KV_SOURCE_LOCATION, [this] {
            // Unless the window went meanwhile (OK, or closed by other means).
            if (isShowing() && dialogShouldClose())
                hideDialogWindow();
        });
        // Refused for now. If a later check agrees, the retry hides the window itself, since this
        // caller has returned by then.
        return false;
    }
    if (!*differs)
    {
        closingUnedited();
        return true;
    }

    // No lock is held while the question is up.
    bool should_close = false;
    // Without a user interaction object the answer counts as Cancel, so the edits are neither
    // written nor dropped.
    const auto user_interaction = KvIUserInteraction::getUserInteraction();
    const KvUserResponse response =
        user_interaction ? user_interaction->showDialogApplySettings() : KvUserResponse::Cancel;
    switch (response)
    {
    case KvUserResponse::Yes:
        // When the write fails the window stays open with its edits.
        should_close = applySettings();
        break;
    case KvUserResponse::No:
        // The edits are dropped now, because the same controls appear again when the window is
        // next shown.
        reloadSettings();
        should_close = true;
        break;
    case KvUserResponse::Cancel:
    default:
        updateButtonStates();
        break;
    }
    return should_close;
}
} // namespace KV::UI
