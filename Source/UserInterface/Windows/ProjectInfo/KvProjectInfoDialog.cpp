/*
 * Shows five project details in text editors and writes them back when the user applies them. The
 * constructor builds the fields, sets the keyboard behaviour and finally calls loadDetails, which
 * copies the metadata into the editors under a read lock. Apply runs saveDetails under a write
 * lock and then closes with 1; Cancel and a matching CloseDialog message close with 2. No lock is
 * held between loading and saving, so the editors hold their own copy of the values in the
 * meantime.
 */
#include "UserInterface/Windows/ProjectInfo/KvProjectInfoDialog.h"

#include <string>

#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::UI
{
namespace
{
namespace EH = KV::ErrorHandling;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

constexpr int one_line_editor_height = 25;
// The smallest height resized accepts; a lower dialog is enlarged so that the comments editor
// keeps some room.
constexpr int minimum_height = 350;

// A label is as high as its own font.
int labelHeight(const juce::Label& label)
{
    // The cast drops the fraction: a font height of 15.6 gives a label of 15.
    return static_cast<int>(label.getFont().getHeight());
}
} // namespace

// Loading comes last because the editors apply their font and text colour to text inserted
// afterwards; filled earlier, they would show the values in the default style.
KvProjectInfoDialog::KvProjectInfoDialog() : KvIDialogBase(KvDialogId::ProjectInfo)
{
    namespace Text = KV::Resources;
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvProjectInfoDialog::onCloseDialog);

    // Captures only the dialog, so the copies stored in the editors' callbacks stay valid after
    // the constructor returns; the editors are members and do not outlive it.
    const auto focus_apply = [this] { m_apply_button.grabKeyboardFocus(); };
    // Captures by reference, which is fine only because it is called within the constructor and
    // never stored.
    const auto add_field = [&](juce::Label& label, const Text::TextKey& text, bool style_font, juce::TextEditor& editor) {
        addAndMakeVisible(label);
        if (style_font)
            label.setFont(styleFont(3));
        label.setText(Text::translate(text), juce::dontSendNotification);
        addAndMakeVisible(editor);
        editor.setFont(styleFont(3));
        editor.setColour(juce::TextEditor::textColourId, styleColour(25));
        // The comments editor is left out because Return has to start a new line there and its
        // Escape also moves the caret.
        if (&editor != &m_comments_editor)
        {
            editor.onEscapeKey = EH::KvTryCatchWrappedCallable(focus_apply);
            editor.onReturnKey = EH::KvTryCatchWrappedCallable(focus_apply);
        }
    };
    // The title and comments labels keep the framework's label font.
    add_field(m_project_label, Text::TextIdDialogProjectInfoProject, false, m_project_editor);
    add_field(m_number_label, Text::TextIdDialogProjectInfoNumber, true, m_number_editor);
    add_field(m_artist_label, Text::TextIdDialogProjectInfoArtist, true, m_artist_editor);
    add_field(m_client_label, Text::TextIdDialogProjectInfoClient, true, m_client_editor);
    add_field(m_comments_label, Text::TextIdDialogProjectInfoComments, false, m_comments_editor);

    m_comments_editor.setMultiLine(true, true);
    m_comments_editor.setReturnKeyStartsNewLine(true);
    // Moving the caret to the start scrolls a long comment back to its first line once the user
    // leaves the editor.
    const auto caret_to_start = [this] { m_comments_editor.setCaretPosition(0); };
    m_comments_editor.onFocusLost = EH::KvTryCatchWrappedCallable(caret_to_start);
    m_comments_editor.onEscapeKey = EH::KvTryCatchWrappedCallable([caret_to_start, focus_apply] {
        caret_to_start();
        focus_apply();
    });

    addAndMakeVisible(m_apply_button);
    m_apply_button.setButtonText(Text::translate(Text::TextIdDialogButtonsApply));
    // The order matters: when saveDetails throws, closeWithResult is not reached and the typed
    // values stay on screen.
    m_apply_button.onClick = EH::KvTryCatchWrappedCallable([this] {
        saveDetails();
        closeWithResult(1);
    });
    addAndMakeVisible(m_cancel_button);
    m_cancel_button.setButtonText(Text::translate(Text::TextIdDialogButtonsCancel));
    m_cancel_button.onClick = EH::KvTryCatchWrappedCallable([this] { closeWithResult(2); });

    // Tab walks these seven in this order and stays inside the dialog.
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    // Starts at 1 because the framework reads an order of 0 as "none set" and would sort such a
    // component after the others.
    int order = 1;
    // The casts give the list one element type; without them the mix of editors and buttons could
    // not be deduced.
    for (juce::Component* component : {static_cast<juce::Component*>(&m_project_editor), static_cast<juce::Component*>(&m_number_editor),
                                       static_cast<juce::Component*>(&m_artist_editor), static_cast<juce::Component*>(&m_client_editor),
                                       static_cast<juce::Component*>(&m_comments_editor), static_cast<juce::Component*>(&m_apply_button),
                                       static_cast<juce::Component*>(&m_cancel_button)})
        component->setExplicitFocusOrder(order++);

    loadDetails();
}

KvProjectInfoDialog::~KvProjectInfoDialog()
{
    // Stops close messages before the editors and buttons are destroyed.
    stopListening();
}

void KvProjectInfoDialog::loadDetails()
{
    // Only a try: the message thread never waits for the project data.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // A failed try throws out of the constructor, so no dialog with empty fields appears whose
    // Apply would overwrite the real details.
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   KV_SOURCE_LOCATION, lock.tryLock(AccessType::Read));
    // The reference points into the project data and is valid only while the lock above is held;
    // the editors receive copies.
    const auto& metadata = lock.getAccess().getProjectDataConst().getMetadataRefConst();
    const auto show = [](juce::TextEditor& editor, const std::string& value) {
        // The editor expects a bool here; dontSendNotification converts to false, so filling a
        // field does not count as an edit.
        editor.setText(KV::Util::KvUtf8Text::toText(value), juce::dontSendNotification);
    };
    show(m_project_editor, metadata.m_project_title.get());
    show(m_number_editor, metadata.m_project_number.get());
    show(m_artist_editor, metadata.m_project_artist.get());
    show(m_client_editor, metadata.m_project_client.get());
    show(m_comments_editor, metadata.m_project_comments.get());
}

void KvProjectInfoDialog::saveDetails()
{
    // The lock is checked before the metadata are touched: whatever the
    // assertion mode, nothing is written without it (and the dialog stays
    // open for another try).
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   KV_SOURCE_LOCATION, lock.tryLock(AccessType::Write));
    // The live metadata stay untouched until assignFrom at the end. If one of the steps between
    // throws, the project keeps its former values as a whole.
    auto& metadata = lock.getAccess().getProjectData().getMetadataRef();
    // Starting from a full copy carries over the metadata this dialog does not show; an empty
    // object would wipe them on assignment.
    KV::Data::KvProjectMetadata edited(metadata);
    // Produces UTF-8, the encoding loadDetails converts from.
    const auto text = [](const juce::TextEditor& editor) { return editor.getText().toStdString(); };
    // Every value is written, changed or not; ProjectMetadataChanged is
    // posted once and no single-value notification goes out.
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(KV::Data::InhibitionType::CurrentThread,
                                                                KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    using Options = Orlisk::Typewrapper::ChangeOptions;
    using Source = Orlisk::Typewrapper::ChangeSource;
    // These five lines must match the five in loadDetails: a field that is shown but not set here
    // would lose its edit without notice.
    edited.m_project_title.set(text(m_project_editor), Options::SendNotification, Source::Setter);
    edited.m_project_number.set(text(m_number_editor), Options::SendNotification, Source::Setter);
    edited.m_project_artist.set(text(m_artist_editor), Options::SendNotification, Source::Setter);
    edited.m_project_client.set(text(m_client_editor), Options::SendNotification, Source::Setter);
    edited.m_project_comments.set(text(m_comments_editor), Options::SendNotification, Source::Setter);
    // Has to run while both the lock and the inhibitor are in scope. At the end of the function
    // they are destroyed in reverse order, so the inhibitor ends while the write lock is still
    // held.
    metadata.assignFrom(edited, false);
}

void KvProjectInfoDialog::onCloseDialog(const MessageCloseDialog& message)
{
    // The message may be meant for another dialog, so the id is compared first.
    if (message.getPayload().getDialogId() == m_dialog_id)
        closeWithResult(2);
}

// Hands 1 (applied) or 2 (not applied) to whoever opened the window; outside a dialog window it
// has no effect.
void KvProjectInfoDialog::closeWithResult(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

// Works from top to bottom, since each control is placed relative to one already placed. The sizes
// come from the style as floats and are cut to whole pixels only when a size is set.
void KvProjectInfoDialog::resized()
{
    const float margin = styleDimension(5);
    const float gap = styleDimension(6);
    const float small_gap = styleDimension(7);
    const float button_width = styleDimension(10);
    const float button_height = styleDimension(11);
    const auto truncated = [](float value) { return static_cast<int>(value); };

    // Growing re-enters resized; the rest then works on the new size.
    if (getHeight() < minimum_height)
        setSize(getWidth(), minimum_height);
    // Room for the two buttons side by side: with a button width of 100, a margin of 10 and a
    // small gap of 5 this is 225.
    const int minimum_width = truncated(2 * button_width + 2 * margin + small_gap);
    if (getWidth() < minimum_width)
        setSize(minimum_width, getHeight());

    const int full_width = truncated(static_cast<float>(getWidth()) - 2 * margin);
    using L = KvLayout;

    m_project_label.setSize(truncated(button_width), labelHeight(m_project_label));
    L::relative(this, m_project_label, L::AlignLeftEdge | L::AlignTopEdge, margin, margin);
    // Leaves a column for the number at the right. With a width of 400, a margin of 10, a gap of 8
    // and a button width of 100 the editor gets 272; the number editor then spans 290 to 390 and
    // ends at the margin.
    m_project_editor.setSize(truncated(static_cast<float>(getWidth()) - 2 * margin - gap - button_width),
                             one_line_editor_height);
    L::relative(m_project_label, m_project_editor, L::AttachBelow | L::AlignLeftEdge, 0, small_gap);
    m_number_editor.setSize(truncated(button_width), one_line_editor_height);
    L::relative(m_project_editor, m_number_editor, L::AttachRight | L::AlignTopEdge, gap, 0);
    m_number_label.setSize(truncated(button_width), labelHeight(m_number_label));
    // Placed from the right edge with the number editor's width, so the two line up without
    // referring to each other.
    L::relative(this, m_number_label, L::AlignRightEdge | L::AlignTopEdge, margin, margin);

    // Label and editor pairs below each other.
    const juce::Component* above = &m_project_editor;
    // Each pass hangs its label under the editor of the pass before; the first hangs under the
    // project editor. A new one-line field only needs another pair here.
    for (auto [label, editor] : {std::pair{&m_artist_label, &m_artist_editor}, std::pair{&m_client_label, &m_client_editor}})
    {
        label->setSize(full_width, labelHeight(*label));
        L::relative(*above, *label, L::AttachBelow | L::AlignLeftEdge, 0, gap);
        editor->setSize(full_width, one_line_editor_height);
        L::relative(*label, *editor, L::AttachBelow | L::AlignLeftEdge, 0, small_gap);
        above = editor;
    }
    m_comments_label.setSize(full_width, labelHeight(m_comments_label));
    L::relative(*above, m_comments_label, L::AttachBelow | L::AlignLeftEdge, 0, gap);
    // Takes the height that is left, so the label must be placed before getBottom is read. With a
    // height of 350, a small gap of 5, a margin of 10, a label bottom of 180 and a button height
    // of 25 it gets 120: it spans 185 to 305, and the buttons 315 to 340, one margin above the
    // bottom.
    m_comments_editor.setSize(full_width, truncated(static_cast<float>(getHeight()) - small_gap - 2 * margin -
                                                    static_cast<float>(m_comments_label.getBottom()) - button_height));
    L::relative(m_comments_label, m_comments_editor, L::AttachBelow | L::AlignLeftEdge, 0, small_gap);

    m_apply_button.setSize(truncated(button_width), truncated(button_height));
    L::relative(m_comments_editor, m_apply_button, L::AttachBelow | L::AlignRightEdge, 0, margin);
    m_cancel_button.setSize(truncated(button_width), truncated(button_height));
    // Cancel sits to the left of Apply, so Apply has to be placed first.
    L::relative(m_apply_button, m_cancel_button, L::AttachLeft | L::AlignTopEdge, small_gap, 0);
}
} // namespace KV::UI
