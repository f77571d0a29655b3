/*
 * Asks for a preset name and stores the project's settings under it. The constructor fills the
 * name from the project's preset title under a read lock, and the Save button and the Return key
 * both end in savePreset. There an existing name leads to modifyPreset, after a check of the
 * preset's type and a question, and a new name leads to addPreset; both paths then call
 * applyPreset under a write lock. The window closes with 1 after a save and with 2 on Cancel,
 * Escape or a CloseDialog message for this dialog.
 */
#include "UserInterface/Windows/Presets/KvSavePresetDialog.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Windows/Presets/KvPresetDataLock.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
namespace EH = KV::ErrorHandling;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
} // namespace

KvSavePresetDialog::KvSavePresetDialog()
    : KvIDialogBase(KvDialogId::SavePreset),
      m_name_label(juce::String(), juce::String()),
      m_name_editor(juce::String(), 0)
{
    // savePreset and findPresetByName use this pointer without a null check, so the preset handler
    // interface must be available before the dialog is opened.
    m_preset_handler = InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSavePresetDialog::handleMessageCloseDialog);

    addAndMakeVisible(m_name_label);
    m_name_label.setText(Text::translate(Text::TextIdDialogPresetDialogPresetName), juce::dontSendNotification);
    m_name_label.setBorderSize(juce::BorderSize<int>(3));

    addAndMakeVisible(m_name_editor);
    m_name_editor.setColour(juce::Label::textColourId, styleColour(25));
    m_name_editor.setFont(styleFont(3));

    // Escape gives the same result as the Cancel button, so the opener sees one value for both.
    m_name_editor.onEscapeKey = EH::KvTryCatchWrappedCallable([this] { closeDialogWindow(2); });
    m_name_editor.onTextChange =
        EH::KvTryCatchWrappedCallable([this] { m_button_save.setEnabled(isSavableName(m_name_editor.getText())); });
    m_name_editor.onReturnKey = EH::KvTryCatchWrappedCallable([this] {
        // Return follows the Save button's rule, so no name it refuses is saved.
        if (isSavableName(m_name_editor.getText()))
            savePreset(m_name_editor.getText(), KV::Preset::PresetType::User);
    });

    // The lock object starts unlocked and only tries, so opening the dialog does not wait for the
    // project data. Without the read lock the name stays empty and the buttons are not added.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (lock.tryLock(AccessType::Read))
    {
        const std::string title =
            lock.getAccess().getProjectDataConst().getMetadataRefConst().m_project_preset_title.get();
        // Passing false suppresses the change message, so onTextChange does not run here; that is
        // why the Save button's state is set explicitly after this block. The font is set earlier
        // because the editor applies it to text inserted afterwards.
        m_name_editor.setText(juce::String::fromUTF8(title.c_str()), false);

        addAndMakeVisible(m_button_cancel);
        m_button_cancel.setButtonText(Text::translate(Text::TextIdDialogButtonsCancel));
        m_button_cancel.onClick = EH::KvTryCatchWrappedCallable([this] { closeDialogWindow(2); });

        addAndMakeVisible(m_button_save);
        m_button_save.setButtonText(Text::translate(Text::TextIdDialogButtonsSave));
        // No name check is needed here: a disabled button cannot be clicked, and onTextChange
        // keeps its state in step with the text.
        m_button_save.onClick = EH::KvTryCatchWrappedCallable(
            [this] { savePreset(m_name_editor.getText(), KV::Preset::PresetType::User); });
    }
    // The preselected name follows the same rule as a typed one.
    m_button_save.setEnabled(isSavableName(m_name_editor.getText()));
}

KvSavePresetDialog::~KvSavePresetDialog()
{
    // Ends the registration made in the constructor while the members are still alive.
    stopListening();
}

bool KvSavePresetDialog::isSavableName(const juce::String& name)
{
    // The limit counts characters, not UTF-8 bytes: 99 two-byte letters pass although they take
    // 198 bytes, and 100 plain letters are refused. Blanks are not trimmed, so a name of one space
    // passes.
    return name.isNotEmpty() && name.length() < 100;
}

// The name is not checked against isSavableName here; callers do that first. A thrown error leaves
// the dialog open, because the window is closed only after the write lock is held.
void KvSavePresetDialog::savePreset(const juce::String& name, KV::Preset::PresetType type)
{
    const std::string preset_name = name.toStdString();
    KV::Preset::KvPreset::Ptr found;
    if (findPresetByName(preset_name, found))
    {
        // Throws before the question is asked and before any change, so a factory preset stays as
        // it is.
        EH::KvConditionVerifier<EH::ErrorCode::Preset::OverwritingFactoryPresetNotAllowed>(
            EH::CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION,
            found->getPresetType() != KV::Preset::PresetType::Factory);
        // The question comes before the write lock, so the project data are not held while the
        // user decides. Any answer but Yes returns to the open dialog with the typed name intact.
        if (askOverwritePreset(found) != KvUserResponse::Yes)
            return;
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        tryProjectDataLockOrThrow(lock, AccessType::Write, KV_SOURCE_LOCATION);
        // Closing only ends the modal state; the framework delivers the result later from the
        // message loop. The members can therefore still be used for the steps below.
        closeDialogWindow(1);
        // The settings must be stored before the preset is applied, otherwise applyPreset would
        // work with its old contents.
        auto status = m_preset_handler->modifyPreset(found, KV::Preset::ModifyType::Settings);
        KV_ASSERT(status == KV::Preset::Result::Ok);
        status = m_preset_handler->applyPreset(found->getId());
        KV_ASSERT(status == KV::Preset::Result::Ok);
        return;
    }
    KV::Preset::KvPreset::Ptr created;
    m_preset_handler->addPreset(type, preset_name, created);
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    tryProjectDataLockOrThrow(lock, AccessType::Write, KV_SOURCE_LOCATION);
    closeDialogWindow(1);
    // Without a created preset there is no id to apply, yet the window has already closed with 1.
    if (created == nullptr)
        return;
    const auto status = m_preset_handler->applyPreset(created->getId());
    KV_ASSERT(status == KV::Preset::Result::Ok);
}

// Compares names exactly, including case, and stops at the first match. Factory presets are
// searched too, which the type check in savePreset relies on. On a miss, found is left untouched.
bool KvSavePresetDialog::findPresetByName(const std::string& name, KV::Preset::KvPreset::Ptr& found)
{
    for (const auto& preset : m_preset_handler->getPresets(KV::Preset::PresetType::Both))
    {
        if (preset->getName() == name)
        {
            found = preset;
            return true;
        }
    }
    return false;
}

KvUserResponse KvSavePresetDialog::askOverwritePreset(const KV::Preset::KvPreset::Ptr&)
{
    // Everything but a confirmed overwrite becomes Cancel, so savePreset needs to test for Yes
    // only.
    return KvIUserInteraction::getUserInteraction()->showDialogOverwritePreset() ? KvUserResponse::Yes
                                                                                 : KvUserResponse::Cancel;
}

void KvSavePresetDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    // Close messages carry a dialog id; those meant for other dialogs are ignored.
    if (message.getPayload().getDialogId() == m_dialog_id)
        closeDialogWindow(2);
}

void KvSavePresetDialog::closeDialogWindow(int result)
{
    // Does nothing while the component is not inside a dialog window.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void KvSavePresetDialog::paint(juce::Graphics&)
{
    // Typing always goes to the name, but never away from a question shown above.
    if (!m_name_editor.hasKeyboardFocus(false) && !isCurrentlyBlockedByAnotherModalComponent() && isShowing())
        m_name_editor.grabKeyboardFocus();
}

void KvSavePresetDialog::resized()
{
    const float d4 = styleDimension(4);
    const float d5 = styleDimension(5);
    const float d7 = styleDimension(7);
    m_name_label.setSize(static_cast<int>(styleDimension(10)), static_cast<int>(m_name_label.getFont().getHeight()));
    KvLayout::relative(this, m_name_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, d4, d4);
    // Takes one margin off each side: a width of 300 with a margin of 10 leaves 280.
    m_name_editor.setSize(static_cast<int>(static_cast<float>(getWidth()) - 2.0f * d4), 25);
    KvLayout::relative(m_name_label, m_name_editor, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0.0f, d7);
    m_button_save.setSize(static_cast<int>(styleDimension(10)), static_cast<int>(styleDimension(11)));
    KvLayout::relative(m_name_editor, m_button_save, KvLayout::AttachBelow | KvLayout::AlignRightEdge, 0.0f, d5);
    // Cancel copies its size and top edge from Save, so Save must be sized and placed first.
    KvLayout::relative(m_button_save, m_button_cancel,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, d7, 0.0f);
}
} // namespace KV::UI
