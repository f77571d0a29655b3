/*
 * Offers the exports as radio choices, swaps the chosen one's page into the same window, and can
 * write one groove file per side. m_sub_dialog owns the page and is null while the choice is on
 * show. The groove export checks the project and asks about existing files first, then hands its
 * steps to KvExportRun, and the first step repeats the check before a file is written. The steps
 * share their data through a shared pointer and reach the dialog only through a safe pointer,
 * since they may outlive both the call and the dialog.
 */
#include "UserInterface/Windows/Export/KvExportDialog.h"

#include <memory>
#include <set>
#include <vector>

#include "Components/FileHandlers/KvExportNaming.h"
#include "Components/FileHandlers/KvGrooveFileWriter.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "UserInterface/Common/KvWindowContentSize.h"
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportDialogIssues.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "UserInterface/Windows/Export/KvExportRun.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::ProjectHandling::ProjectStateFlags;

constexpr int selection_width = 500;
constexpr int selection_height = 300;
constexpr int page_height = 500;
// JUCE treats buttons with the same parent and the same non-zero group id as one radio group, so
// every toggle of the choice needs this one id.
constexpr int choice_radio_group = 1001;

// The groove file of every side, in project order.
struct GrooveTarget
{
    // The name without its folder is what the replace question lists and what the begin step
    // compares; the file is the full path that is written.
    juce::String name;
    juce::File file;
};

// The flags speak for the whole project, not for one side. A groove that exists but needs an
// update counts as not current, and so does a project state that is not registered.
bool projectGrooveIsCurrent()
{
    InterfaceManager registry;
    if (!registry.hasInterface<KV::ProjectHandling::KvIProjectState>())
        return false;
    const auto* state = registry.getInterface<KV::ProjectHandling::KvIProjectState>();
    return state->hasFlags(ProjectStateFlags::HasGrooveData) && !state->hasFlags(ProjectStateFlags::GrooveNeedsUpdate);
}

// The targets of all sides; two sides naming one file is an error. Sides
// without a current groove are listed in `outdated`.
std::vector<GrooveTarget> grooveTargets(const KV::ProjectHandling::KvProjectDataAccess& access, const juce::File& folder,
                                        const juce::String& base, juce::StringArray& outdated)
{
    // Read once for all sides: when it is false, every side ends up in `outdated`, whatever its
    // own sample count is. When it is true, only sides with an empty groove do.
    const bool current = projectGrooveIsCurrent();
    std::vector<GrooveTarget> targets;
    std::set<juce::String> names;
    for (const auto& side : access.getProjectDataConst().getSidesRefConst())
    {
        const juce::String name = KvExportNaming::grooveFileName(base, side.getLabel());
        const juce::File file = KvExportNaming::fileInFolder(folder, name);
        // insert reports false for a name already in the set. Without this check the second side
        // would be written to the file of the first.
        if (!names.insert(name).second)
            KV::FileHandling::ProjectFileErrors::raise<KV::ErrorHandling::ErrorCode::File::Write>(
                KV_SOURCE_LOCATION, {}, file.getFullPathName().toStdString());
        if (!current || side.getGrooveSampleCount() == 0)
            outdated.add(side.getLabel());
        // Outdated sides get a target too, so that a target's position stays equal to its side's
        // position. The side step looks its file up by that index.
        targets.push_back({name, file});
    }
    return targets;
}

juce::String outdatedMessage(const juce::StringArray& outdated)
{
    return Text::translateAndReplace(Text::TextIdDialogExportGrooveOutdatedMessage, {"Side", outdated.joinIntoString(", ")});
}

// Combines a fixed bit with one of two groove bits and one of two speed bits, never both of a
// pair. A groove that is not equidistant at ThirtyThree gives 0x10000 | 0x100 | 0x1 = 0x10101; an
// equidistant one at another speed gives 0x10402. Every speed but ThirtyThree takes the 0x2
// branch.
KvGrooveDataFormatFlags grooveFlags(const KV::Data::KvProjectSettings& settings)
{
    std::uint64_t flags = 0x10000;
    flags |= settings.m_debug_settings.m_debug_equidistant_groove.get() ? 0x400 : 0x100;
    flags |= settings.m_layout_settings.m_record_settings.m_playback_speed.get() == KV::Data::KvPlaybackSpeed::ThirtyThree
                 ? 0x1
                 : 0x2;
    return KvGrooveDataFormatFlags(flags);
}
} // namespace

KvExportDialog::KvExportDialog() : KvIDialogBase(KvDialogId::Export)
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvExportDialog::handleMessageCloseDialog);

    addAndMakeVisible(m_next_button);
    m_next_button.setButtonText(Text::translate(Text::TextIdDialogButtonsNext));
    m_next_button.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    m_next_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { onClickNextButton(); });
    addAndMakeVisible(m_cancel_button);
    m_cancel_button.setButtonText(Text::translate(Text::TextIdDialogButtonsCancel));
    m_cancel_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { closeWithResult(2); });

    const juce::Font toggle_font = styleFont(2).withPointHeight(16.0f);
    // One row per visible choice, holding references to the member controls, so that all of them
    // are set up alike in the loop below. A new choice also needs its place in the chain in
    // resized and a branch in onClickNextButton.
    struct Choice
    {
        KvToggleButton& toggle;
        juce::Label& label;
        const Text::TextKey& title;
        const Text::TextKey& description;
        bool on;
    };
    // Exactly one row is on. Next does nothing when no toggle is on, so the window must open with
    // a selection.
    const Choice choices[] = {
        {m_issues_button, m_issues_label, Text::TextIdDialogExportIssuesTitle, Text::TextIdDialogExportIssuesDescription,
         false},
        {m_preview_button, m_preview_label, Text::TextIdDialogExportAnalogPreviewTitle,
         Text::TextIdDialogExportAnalogPreviewDescription, false},
        {m_lathe_master_button, m_lathe_master_label, Text::TextIdDialogExportLatheMasterTitle,
         Text::TextIdDialogExportLatheMasterDescription, true}};
    for (const auto& choice : choices)
    {
        addAndMakeVisible(choice.toggle);
        choice.toggle.setText(Text::translate(choice.title));
        choice.toggle.setToggleState(choice.on, juce::dontSendNotification);
        choice.toggle.setFont(toggle_font);
        choice.toggle.setRadioGroupId(choice_radio_group, juce::sendNotification);
        addAndMakeVisible(choice.label);
        choice.label.setJustificationType(juce::Justification::centredLeft);
        choice.label.setText(Text::translate(choice.description), juce::dontSendNotification);
        choice.label.setFont(styleFont(3));
    }
    // Comes last because it makes the children added above visible and sets the first size. The
    // dialog has no parent window yet at this point, so the title is not set by this call.
    showExportSelection();
}

KvExportDialog::~KvExportDialog() = default;

// Only the first toggle is placed against the dialog itself. Each later control hangs below the
// one before it and takes over its size, so a change to the first one moves and resizes the whole
// column.
void KvExportDialog::resized()
{
    const float d4 = styleDimension(4);
    const float d5 = styleDimension(5);
    const float d6 = styleDimension(6);
    m_issues_button.setSize(0, static_cast<int>(styleDimension(11)));
    KvLayout::relative(this, m_issues_button, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 2.0f * d4, d4);
    KvLayout::relative(this, m_issues_button, KvLayout::Stretch | KvLayout::AlignRightEdge, d5, 0.0f);
    const auto below = KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge;
    juce::Component* chain[] = {&m_issues_button,      &m_issues_label,       &m_preview_button,
                                &m_preview_label,      &m_lathe_master_button, &m_lathe_master_label,
                                &m_vantrel_master_button, &m_vantrel_master_label};
    for (std::size_t i = 1; i < std::size(chain); ++i)
    {
        // Odd positions are labels, even ones toggles. A label is indented by 2 * d6 and sits
        // right under its toggle; the next toggle goes back by the same amount and leaves a gap of
        // d4. The two indents must cancel out, or the column would drift sideways with every pair.
        const bool label = i % 2 == 1;
        KvLayout::relative(*chain[i - 1], *chain[i], below, label ? 2.0f * d6 : -2.0f * d6, label ? 0.0f : d4);
    }
    m_next_button.setSize(static_cast<int>(styleDimension(10)), static_cast<int>(styleDimension(11)));
    KvLayout::relative(this, m_next_button, KvLayout::AlignBottomEdge | KvLayout::AlignRightEdge, d5, d5);
    m_cancel_button.setSize(m_next_button.getWidth(), m_next_button.getHeight());
    KvLayout::relative(m_next_button, m_cancel_button, KvLayout::AttachLeft | KvLayout::AlignTopEdge, d6, 0.0f);
}

// Does nothing while the dialog is not inside a DialogWindow, as during construction.
void KvExportDialog::setWindowTitle(const juce::String& title)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setName(title);
}

// Cancel and the close message both end here with 2. Without a surrounding DialogWindow there is
// no modal state to end and the call has no effect.
void KvExportDialog::closeWithResult(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void KvExportDialog::onClickNextButton()
{
    const juce::String separator =
        " " + KV::Util::KvStringConverter::getUTF8Character(KV::Util::UTF8Character::EnDash) + " ";
    KvToggleButton* chosen = nullptr;
    // The constructor leaves the Vantrel toggle out of the radio group, so it can be on together
    // with one of the others. It stands last and is therefore chosen only when the other three are
    // off.
    for (auto* toggle : {&m_lathe_master_button, &m_preview_button, &m_issues_button, &m_vantrel_master_button})
        if (toggle->getToggleState())
        {
            chosen = toggle;
            break;
        }
    if (chosen == nullptr)
        return;
    if (chosen == &m_vantrel_master_button)
    {
        // This export has no page: it goes straight to the save-as chooser, and the choice stays
        // on show.
        exportVantrelMaster();
        return;
    }

    setWindowTitle(Text::translate(Text::TextIdDialogExportTitle) + separator + chosen->getButtonText());
    std::unique_ptr<KvExportPanel> page;
    if (chosen == &m_lathe_master_button)
        page = std::make_unique<KvExportDialogLatheMaster>();
    else if (chosen == &m_preview_button)
        page = std::make_unique<KvExportDialogAnalogPreview>();
    else
        page = std::make_unique<KvExportDialogIssues>();
    // Every page as tall: the choice's height leaves the preview's buttons no
    // room below its rows, least of all once a switch adds one.
    page->setSize(getWidth(), page_height);
    // Capturing `this` is enough here: the dialog owns the page, so the callback does not outlive
    // it.
    page->m_back_callback = [this] { showExportSelection(); };

    // Takes a page still on show out of the children before the assignment below deletes it.
    if (m_sub_dialog != nullptr)
        removeChildComponent(m_sub_dialog.get());
    m_sub_dialog = std::move(page);
    // The choice's controls stay children but hidden: Next's Return key must
    // not reach it while the page's Export takes Return.
    for (auto* control : getChildren())
        control->setVisible(false);
    // Added only after the loop above, which would otherwise hide the new page along with the
    // choice's controls.
    addAndMakeVisible(*m_sub_dialog);
    // The window follows the page, so going from the choice to a page raises the height from 300
    // to 500 and keeps the width.
    KvWindowContentSize::setSize(*this, m_sub_dialog->getWidth(), m_sub_dialog->getHeight());
}

void KvExportDialog::showExportSelection()
{
    if (m_sub_dialog != nullptr)
    {
        // The page has to leave the children before the loop below, which makes every remaining
        // child visible.
        removeChildComponent(m_sub_dialog.get());
        m_sub_dialog.reset();
    }
    // What is left are the choice's own controls.
    for (auto* control : getChildren())
        control->setVisible(true);
    setWindowTitle(Text::translate(Text::TextIdDialogExportTitle));
    KvWindowContentSize::setSize(*this, selection_width, selection_height);
}

void KvExportDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    // The message carries the id of the dialog it is meant for; one that names another dialog is
    // ignored.
    if (message.getPayload().getDialogId() == m_dialog_id)
        closeWithResult(2);
}

juce::File KvExportDialog::showSaveAsFileDialog(const juce::String& extension)
{
    // The title is copied first: no lock is held while the chooser is open.
    KvUserInteraction::FileChooserRequest request{Text::translate(Text::TextIdDialogButtonsSaveAs), {},
                                                  "*" + extension, true};
    {
        // The block ends the lock's life before the chooser opens. The constructor flag means that
        // the lock is taken only by lockForReading.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        KvExportPanel::lockForReading(lock);
        const auto access = lock.getAccess();
        // Starts in the folder kept for the lathe master export; the groove export has no path
        // setting of its own here. Despite its name, start_folder then holds a full path, with the
        // proposed file name as its last part.
        const juce::File folder = access.getApplicationSettingsConst()
                                      .m_export_settings.m_export_lathe_master_settings.m_export_path.get();
        request.start_folder = folder.getChildFile(KvExportNaming::defaultFileName(
            access.getProjectDataConst().getMetadataRefConst().getTitle(), extension));
    }
    const juce::File chosen = KvUserInteraction::chooseFile(request);
    if (chosen == juce::File())
        return {};
    return KvUserInteraction::makeProjectFile(chosen, extension);
}

bool KvExportDialog::exportVantrelMaster()
{
    const juce::File chosen = showSaveAsFileDialog(".grv");
    if (chosen == juce::File())
        return false;
    const juce::File folder = chosen.getParentDirectory();
    // Only the folder and the bare name of the chosen file are used. The side's label goes into
    // each file name, so the chosen file merely sets the pattern.
    const juce::String base = chosen.getFileNameWithoutExtension();

    // Filled under the lock, shown in the question, and copied into the begin step, where it tells
    // files the user agreed to replace from those that appeared later.
    juce::StringArray existing;
    {
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        KvExportPanel::lockForReading(lock);
        juce::StringArray outdated;
        for (const auto& target : grooveTargets(lock.getAccess(), folder, base, outdated))
            if (target.file.exists())
                existing.add(target.name);
        if (!outdated.isEmpty())
        {
            KvExportPanel::showRefused(outdatedMessage(outdated), this);
            return false;
        }
    }
    // Asked without holding the lock.
    if (!existing.isEmpty())
    {
        // With nobody to ask, the answer counts as no and nothing is replaced.
        auto user = KvIUserInteraction::getUserInteraction();
        if (user == nullptr || !user->showDialogReplaceFiles(existing))
            return false;
    }

    // Data passed from the begin step to the side steps. It lives on the heap under shared
    // ownership because the steps still need it after this function has returned.
    struct Export
    {
        std::vector<GrooveTarget> targets;
        KvGrooveDataFormatFlags flags;
    };
    const auto state = std::make_shared<Export>();
    KvExportRun::Steps steps;
    // A non-empty string refuses the run and is the message for it; an empty one lets the side
    // steps follow. The targets are worked out anew here, since sides may have been added or
    // renamed while the question was open.
    steps.begin = [state, folder, base, existing](const KvExportRun::Access& access)
    {
        // Checked again: the project may have changed since the question.
        juce::StringArray outdated;
        state->targets = grooveTargets(access, folder, base, outdated);
        if (!outdated.isEmpty())
            return outdatedMessage(outdated);
        // A file that appeared after the question is not replaced unasked.
        for (const auto& target : state->targets)
            if (target.file.exists() && !existing.contains(target.name))
                KV::FileHandling::ProjectFileErrors::raise<KV::ErrorHandling::ErrorCode::File::Write>(
                    KV_SOURCE_LOCATION, {}, target.file.getFullPathName().toStdString());
        state->flags = grooveFlags(access.getProjectSettingsConst());
        return juce::String();
    };
    steps.side = [state](const KvExportRun::Access&, const KV::Data::KvSide& side, int index)
    {
        // Relies on the index counting sides in project order, as grooveTargets does. at() throws
        // on an index beyond the targets instead of reading past them.
        KvGrooveFileWriter(state->targets.at(static_cast<std::size_t>(index)).file)
            .write(side.getGrooveBufferRefConst(), state->flags);
    };
    // Becomes null when the dialog is deleted. A plain `this` in the closing steps would dangle if
    // the window went away before the writing ended.
    const juce::Component::SafePointer<KvExportDialog> dialog(this);
    steps.finished = [folder, dialog] { KvExportPanel::showExportFinished(folder, {}, dialog.getComponent()); };
    steps.ended = [dialog]
    {
        if (dialog != nullptr)
            dialog->setExportRunning(false);
    };
    // Set before the start, so that the ended step, however soon it comes, has the last word and
    // the buttons do not stay off.
    setExportRunning(true);
    return KvExportRun::start(std::move(steps), this);
}

void KvExportDialog::setExportRunning(bool running)
{
    m_next_button.setEnabled(!running);
    m_cancel_button.setEnabled(!running);
}
} // namespace KV::UI
