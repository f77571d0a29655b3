/*
 * Runs the dialog that explains the crash log, lists its files and takes an e-mail address and a
 * comment. The file list is made once in the constructor and serves display, sending and saving
 * alike. Send disables the controls and hands the upload to a thread pool job, which posts its
 * result back to the message thread; success closes the dialog after two seconds, failure enables
 * the buttons for another try. Save asks for a target and writes the archive from the chooser's
 * callback. The dialog ends with 0 for sent, 1 for saved and 2 for cancelled.
 */
#include "UserInterface/Windows/CrashLog/KvSendCrashLogDialog.h"

#include <algorithm>
#include <cmath>

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "Utilities/FinalAction.h"

namespace KV::UI
{
namespace
{
using KV::ErrorHandling::KvTryCatchWrappedCallable;

// Shown until a send has ended; showResultText() then overwrites it, and it does not come back in
// this dialog.
constexpr const char* CrashLogExplanation =
    "The crash log contains the automatically generated application log of the Kelvane session that caused the "
    "crash as well as the last project configuration file. All of this data is completely anonymous. If you click "
    "`Send` below, this data will be sent to our crash log server. Alternatively, the `Save` button allows to export "
    "the compressed crash log archive.\n\nIf you leave us your e-mail address and/or a comment with additional "
    "information about the crash, we will get in touch and let you know what we found. Thanks again for your help "
    "and sorry about the inconvenience.";
} // namespace

KvSendCrashLogDialog::KvSendCrashLogDialog(const juce::File& crash_report)
    : m_entries(KvCrashLogUpload::listEntries(crash_report)), m_style(std::make_unique<Style::KvStyle>())
{
    // Needed before the first colour or font is read through the two lambdas below; resized() and
    // the result texts use the same style.
    m_style->initialise();
    const auto colour = [this](int id) { return m_style->getColour(Style::ColourId{id}); };
    const auto font = [this](int id) { return m_style->getFont(Style::FontId{id}); };

    addAndMakeVisible(m_title_label);
    m_title_label.setJustificationType(juce::Justification::centredLeft);
    m_title_label.setText("Crash Log", juce::dontSendNotification);
    m_title_label.setColour(juce::Label::textColourId, colour(1));
    m_title_label.setFont(font(8));

    // Added hidden; setSending() shows it.
    addChildComponent(m_progress_bar);
    m_progress_bar.setColour(juce::ProgressBar::foregroundColourId, colour(2));

    addAndMakeVisible(m_info_label);
    m_info_label.setJustificationType(juce::Justification::horizontallyJustified);
    m_info_label.setText(CrashLogExplanation, juce::dontSendNotification);

    addAndMakeVisible(m_files_view);
    // The flag false leaves ownership with the dialog: the label is a member, and the viewport
    // must not delete it.
    m_files_view.setViewedComponent(&m_files_label, false);
    m_files_view.setScrollBarsShown(true, false);
    // Seen without pointing at it: the list may hold more than it shows. A
    // thin bar, since the framework draws no thumb in a bar shorter than
    // 32 pixels and four times its thickness.
    m_files_view.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, colour(24).darker(0.6f));
    m_files_view.setScrollBarThickness(6);
    juce::StringArray names;
    for (const auto& entry : m_entries)
        names.add(entry.name);
    m_files_label.setText("Files:\n" + names.joinIntoString("\n"), juce::dontSendNotification);
    m_files_label.setJustificationType(juce::Justification::topLeft);
    // A minimum scale of 1 stops the label from squeezing long names to fit the width.
    m_files_label.setMinimumHorizontalScale(1.0f);
    m_files_label.setBorderSize(juce::BorderSize<int>(0, 5, 0, 5));

    addAndMakeVisible(m_email_label);
    m_email_label.setText("e-mail:", juce::dontSendNotification);
    m_email_label.setBorderSize(juce::BorderSize<int>(0));

    addAndMakeVisible(m_email_editor);
    m_email_editor.setColour(juce::TextEditor::textColourId, colour(25));
    m_email_editor.setFont(font(3));

    addAndMakeVisible(m_comment_label);
    m_comment_label.setText("Comment:", juce::dontSendNotification);
    m_comment_label.setBorderSize(juce::BorderSize<int>(0));

    addAndMakeVisible(m_comment_editor);
    m_comment_editor.setColour(juce::TextEditor::textColourId, colour(25));
    m_comment_editor.setFont(font(3));
    m_comment_editor.setMultiLine(true, true);

    addAndMakeVisible(m_send_button);
    m_send_button.setButtonText("Send...");
    m_send_button.onClick = KvTryCatchWrappedCallable([this] {
        // Comes before the launch for two reasons: the disabled button cannot start a second job,
        // and a refused launch, which calls sendingFailed() at once, finds the sending state to
        // undo.
        setSending();
        threadedGenerateAndSend();
    });
    addAndMakeVisible(m_save_button);
    m_save_button.setButtonText("Save");
    m_save_button.onClick = KvTryCatchWrappedCallable([this] { showSaveChooser(); });
    addAndMakeVisible(m_cancel_button);
    m_cancel_button.setButtonText("Cancel");
    m_cancel_button.onClick = KvTryCatchWrappedCallable([this] { closeWithResult(2); });
}

KvSendCrashLogDialog::~KvSendCrashLogDialog() = default;

void KvSendCrashLogDialog::resized()
{
    // Most parts are placed against one that was laid out before them: title, explanation, file
    // list, then the two labels with their editors. Moving a block up would make it use old
    // bounds.
    const float m = m_style->getDimension(Style::DimensionId{5});
    const float g = m_style->getDimension(Style::DimensionId{6});
    const float s = m_style->getDimension(Style::DimensionId{7});
    const int button_width = static_cast<int>(m_style->getDimension(Style::DimensionId{10}));
    const int button_height = static_cast<int>(m_style->getDimension(Style::DimensionId{11}));
    const int width = getWidth();

    const int title_height = static_cast<int>(m_title_label.getFont().getHeight());
    m_title_label.setSize(static_cast<int>(static_cast<float>(width) - 2.0f * m), title_height);
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, m);

    m_progress_bar.setSize(20, 20);
    // Centres the 20-pixel bar on the title and lowers it by 3: a title height of 30 gives (30 -
    // 20) * 0.5 + 3 = 8.
    KvLayout::relative(m_title_label, m_progress_bar, KvLayout::AlignRightEdge | KvLayout::AlignTopEdge, 20.0f - s,
                       static_cast<float>(title_height - 20) * 0.5f + 3.0f);

    const juce::Font info_font = getLookAndFeel().getLabelFont(m_info_label);
    const int info_width = m_title_label.getWidth();
    const float text_width = info_font.getStringWidthFloat(m_info_label.getText());
    // Estimates the line count from the text's width on a single line: 2500 pixels in a width of
    // 500 give 5, plus one extra because wrapping at words leaves lines partly unused. With a font
    // height of 15 the label becomes 6 * 15 * 1.2 = 108 high. A width of 0 skips the division.
    const int lines = info_width > 0 ? static_cast<int>(std::ceil(text_width / static_cast<float>(info_width))) + 1 : 1;
    m_info_label.setSize(info_width, static_cast<int>(static_cast<float>(lines) * info_font.getHeight() * 1.2f));
    KvLayout::relative(m_title_label, m_info_label, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0.0f, s);
    // One file a line beside the scroll bar; three lines are shown at once.
    const int line_height = static_cast<int>(std::ceil(getLookAndFeel().getLabelFont(m_files_label).getHeight()));
    // The extra line is the "Files:" heading. Five entries make a label of 6 lines, of which the
    // view shows 3; a single entry makes 2 lines, and nothing scrolls.
    const int list_lines = static_cast<int>(m_entries.size()) + 1;
    m_files_label.setSize(info_width - m_files_view.getScrollBarThickness(), list_lines * line_height);
    m_files_view.setSize(info_width, std::min(list_lines, 3) * line_height);
    m_files_view.setSingleStepSizes(line_height, line_height);
    KvLayout::relative(m_info_label, m_files_view, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0.0f, 0.0f);

    m_send_button.setSize(button_width, button_height);
    KvLayout::relative(this, m_send_button, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, m, m);
    // Takes its size and top edge from the send button, which therefore has to be placed first.
    KvLayout::relative(m_send_button, m_cancel_button,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, g, 0.0f);
    m_save_button.setSize(button_width, button_height);
    KvLayout::relative(this, m_save_button, KvLayout::AlignLeftEdge | KvLayout::AlignBottomEdge, m, m);

    // Both field labels get the width of the title text, so the two editors start at the same x.
    const int label_width = m_title_label.getFont().getStringWidth(m_title_label.getText());
    m_email_label.setSize(label_width, static_cast<int>(m_email_label.getFont().getHeight()));
    KvLayout::relative(m_files_view, m_email_label, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 5.0f, m);
    // The room left after the right margin, the label, the gap and the label's start, which is the
    // explanation's x plus the indent of 5 given above. With a width of 600, m = 20, g = 10, a
    // label of 100 and an x of 20 this is 445, and the editor ends at 580.
    const int editor_width =
        static_cast<int>(static_cast<float>(width) - m - static_cast<float>(label_width) - g -
                         static_cast<float>(m_info_label.getX()) - 5.0f);
    m_email_editor.setSize(editor_width, 25);
    KvLayout::relative(m_email_label, m_email_editor, KvLayout::AttachRight | KvLayout::AlignTopEdge, g, -4.0f);

    m_comment_label.setSize(label_width, static_cast<int>(m_comment_label.getFont().getHeight()));
    KvLayout::relative(m_email_label, m_comment_label, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0.0f, m);
    m_comment_editor.setSize(editor_width, 60);
    KvLayout::relative(m_comment_label, m_comment_editor, KvLayout::AttachRight | KvLayout::AlignTopEdge, g, -4.0f);
}

void KvSendCrashLogDialog::setSending()
{
    m_progress_bar.setVisible(true);
    // Each part is disabled by itself, not the dialog as a whole: a disabled parent would also
    // disable the progress bar and keep the result label dimmed after it is enabled again.
    for (juce::Component* component :
         std::initializer_list<juce::Component*>{&m_title_label, &m_info_label, &m_files_view, &m_email_label,
                                                 &m_email_editor, &m_comment_label, &m_comment_editor, &m_send_button,
                                                 &m_save_button, &m_cancel_button})
        component->setEnabled(false);
}

void KvSendCrashLogDialog::threadedGenerateAndSend()
{
    // Everything the job needs is copied here, on the message thread; the job
    // keeps no pointer to the dialog, only a safe one for the result step.
    const KvCrashLogUpload::Fields fields =
        KvCrashLogUpload::collectFields(m_email_editor.getText(), m_comment_editor.getText());
    const KvCrashLogUpload::Entries entries = m_entries;
    const juce::String address = KvCrashLogUpload::getUploadAddress();
    juce::Component::SafePointer<KvSendCrashLogDialog> dialog(this);
    auto job = [fields, entries, address, dialog] {
        // Runs on a pool thread. A failed attempt comes back as false and not as an exception, so
        // it reaches the result step below as well.
        const bool sent = KvCrashLogUpload::generateAndSend(fields, entries, address, KvCrashLogUpload::TimeoutMs,
                                                            KvCrashLogUpload::getTemporaryZipFile());
        // The null test and the calls after it run together on the message thread, so the dialog
        // cannot be deleted there between the two.
        KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [dialog, sent] {
            if (dialog == nullptr)
                return;
            if (sent)
                dialog->sendingSucceeded();
            else
                dialog->sendingFailed();
        });
    };
    bool launched = false;
    // Runs when the method is left, so it covers a null job id as well as an exception from the
    // lines below. Once the job is launched, the job reports the result. The flag is declared
    // before the guard so that it still exists at that time.
    const auto report_refusal = Orlisk::Lib::Util::finally([&] {
        if (!launched)
            sendingFailed();
    });
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    launched = !pool->launchJob("SendCrashLog", job, KV::ThreadPool::KvJobGroupId::StandAlone, {}).isNull();
}

void KvSendCrashLogDialog::showResultText(const juce::String& text, int colour_id)
{
    // Reuses the explanation's label, which keeps its bounds until the next layout pass.
    m_info_label.setText(text, juce::dontSendNotification);
    m_info_label.setJustificationType(juce::Justification::centred);
    m_info_label.setColour(juce::Label::textColourId, m_style->getColour(Style::ColourId{colour_id}));
    m_info_label.setFont(m_style->getFont(Style::FontId{9}));
}

void KvSendCrashLogDialog::sendingSucceeded()
{
    showResultText(ThanksText, 1);
    // Shown in its own colour, not dimmed like the disabled rest.
    m_info_label.setEnabled(true);
    // The delay leaves the thanks readable. The dialog's buttons stay disabled meanwhile, so none
    // of them can close it first with another result.
    m_close_call.callAfter(2000, [this] { closeWithResult(0); });
}

void KvSendCrashLogDialog::sendingFailed()
{
    m_progress_bar.setVisible(false);
    // The title, the field labels and the editors are not in this list and stay disabled, so
    // another Send repeats the e-mail and comment as typed.
    for (juce::Component* component :
         std::initializer_list<juce::Component*>{&m_cancel_button, &m_send_button, &m_save_button, &m_info_label,
                                                 &m_files_view})
        component->setEnabled(true);
    showResultText(FailureText, 24);
}

void KvSendCrashLogDialog::showSaveChooser()
{
    // Kept in a member because launchAsync() returns before a file is picked; a local chooser
    // would be destroyed when this method ends.
    m_chooser = std::make_unique<KV::UI::KvNativeFileChooser>(KV::UI::KvNativeFileChooser::Request{
        "Save Crash File...",
        juce::File::getSpecialLocation(juce::File::userDesktopDirectory).getChildFile("Kelvane_CrashLog.zip"),
        "*.zip", KV::UI::KvNativeFileChooser::Mode::Save});
    juce::Component::SafePointer<KvSendCrashLogDialog> dialog(this);
    m_chooser->launchAsync(KvTryCatchWrappedCallable([dialog](const juce::Array<juce::File>& files) {
        // An empty list means that no file was chosen, and the dialog stays as it is.
        if (dialog != nullptr && !files.isEmpty())
            dialog->saveTo(files.getFirst());
    }));
}

void KvSendCrashLogDialog::saveTo(const juce::File& file)
{
    setSending();
    bool saved = false;
    // A failed save gives the dialog back as it was.
    const auto restore = Orlisk::Lib::Util::finally([&] {
        if (saved)
            return;
        m_progress_bar.setVisible(false);
        // Covers all children, unlike sendingFailed(), so editors left disabled by an earlier
        // failed send become usable again.
        for (auto* child : getChildren())
            child->setEnabled(true);
    });
    // Writes on the calling thread. An exception skips the next two lines, lets the guard restore
    // the dialog and goes on to the wrapped chooser callback.
    KvCrashLogUpload::saveCrashLogZip(file, m_entries);
    // Set only after the write has returned, so that the guard leaves the controls disabled while
    // the dialog closes.
    saved = true;
    closeWithResult(1);
}

void KvSendCrashLogDialog::closeWithResult(int result)
{
    // The window is looked up at the time of the call; without a dialog window among the parents
    // the result is dropped.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}
} // namespace KV::UI
