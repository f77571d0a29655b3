#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "UserInterface/Appearance/KvStyle.h"
#include "UserInterface/Common/KvDelayedCall.h"
#include "UserInterface/Common/KvNativeFileChooser.h"
#include "UserInterface/Windows/CrashLog/KvCrashLogUpload.h"

namespace KV::UI
{
// The crash-log dialog: explains what the crash log holds, takes an optional
// e-mail address and comment, lists the files of the log and sends exactly
// those (on a pool worker), saves them to a file, or is cancelled. It makes its own style object, so it also works
// where the style service is not running. Its window ends with 0 after a
// successful send, 1 after saving and 2 on Cancel.
class KvSendCrashLogDialog final : public juce::Component
{
public:
    // The crash report, when given, is the first file of the log.
    explicit KvSendCrashLogDialog(const juce::File& crash_report = {});
    ~KvSendCrashLogDialog() override;

    void resized() override;

    // Writes the archive to the file the user chose and closes with 1; a
    // failure leaves an existing file and the dialog as they were.
    void saveTo(const juce::File& file);

    static constexpr const char* ThanksText = "Thanks!";
    static constexpr const char* FailureText = "Something Went Wrong :(\nSending the crash log failed.\nPlease try again.";

private:
    void setSending();
    void threadedGenerateAndSend();
    void sendingSucceeded();
    void sendingFailed();
    void showSaveChooser();
    void closeWithResult(int result);
    void showResultText(const juce::String& text, int colour_id);

    double m_progress = -1.0;
    juce::ProgressBar m_progress_bar{m_progress};
    juce::Label m_title_label;
    juce::Label m_info_label;
    // The listed files, scrolled when they take more than a few lines.
    juce::Label m_files_label;
    juce::Viewport m_files_view;
    juce::Label m_email_label;
    juce::TextEditor m_email_editor;
    juce::Label m_comment_label;
    juce::TextEditor m_comment_editor;
    juce::TextButton m_send_button;
    juce::TextButton m_save_button;
    juce::TextButton m_cancel_button;
    // Listed once when the dialog opens; what is sent or saved.
    KvCrashLogUpload::Entries m_entries;
    std::unique_ptr<KV::UI::KvNativeFileChooser> m_chooser;
    std::unique_ptr<Style::KvStyle> m_style;
    // The close a moment after the thanks: goes with the dialog.
    KvDelayedCall m_close_call;
};
} // namespace KV::UI
