#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvToggleButton.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

namespace KV::UI
{
// The content of the "Project Export" window. It first offers the issue
// list, the analog preview and the analog lathe master; Next puts the chosen
// export's page over the choice and retitles the window, and the page's Back
// brings the choice back. It also carries the high-density export, which
// writes one groove file per side next to a file chosen in a save-as chooser;
// its choice is not shown.
class KvExportDialog final : public juce::Component,
                             public KvUIComponent,
                             public KvIDialogBase,
                             public KV::Messaging::KvMessageListener<KvExportDialog>
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    KvExportDialog();
    ~KvExportDialog() override;

    void resized() override;

    void onClickNextButton();
    // Deletes the page on show (if any) and shows the choice at 500 x 300.
    void showExportSelection();
    // Ends the window with 2 when the message names this dialog.
    void handleMessageCloseDialog(const MessageCloseDialog& message);

    // The save-as chooser, proposing the project title with the extension;
    // the result always ends in the extension. Empty when dismissed. No
    // project-data lock is held while it is open; raises 207 when the project
    // data are busy before it opens.
    juce::File showSaveAsFileDialog(const juce::String& extension);
    // Starts writing one groove file per side next to the chosen file, on a
    // worker; its end tells the user. Existing files are replaced only after
    // one question; sides without a current groove are refused with a
    // message. True when the writing started.
    bool exportVantrelMaster();

    // For tests and screenshots.
    juce::Component* page() const noexcept { return m_sub_dialog.get(); }
    KvToggleButton& issuesButton() noexcept { return m_issues_button; }
    KvToggleButton& previewButton() noexcept { return m_preview_button; }
    KvToggleButton& latheMasterButton() noexcept { return m_lathe_master_button; }
    KvToggleButton& vantrelMasterButton() noexcept { return m_vantrel_master_button; }
    juce::Label& issuesLabel() noexcept { return m_issues_label; }
    juce::Label& previewLabel() noexcept { return m_preview_label; }
    juce::Label& latheMasterLabel() noexcept { return m_lathe_master_label; }
    juce::TextButton& nextButton() noexcept { return m_next_button; }
    juce::TextButton& cancelButton() noexcept { return m_cancel_button; }

private:
    void setWindowTitle(const juce::String& title);
    // While the groove files are written, Next and Cancel are off.
    void setExportRunning(bool running);
    void closeWithResult(int result);

    std::unique_ptr<juce::Component> m_sub_dialog;
    KvToggleButton m_issues_button{"Issues"};
    KvToggleButton m_preview_button{"Preview"};
    KvToggleButton m_lathe_master_button{"Analog Lathe Master"};
    KvToggleButton m_vantrel_master_button{"Vantrel Master"};
    juce::Label m_issues_label;
    juce::Label m_preview_label;
    juce::Label m_lathe_master_label;
    juce::Label m_vantrel_master_label;
    juce::TextButton m_next_button;
    juce::TextButton m_cancel_button;
};
} // namespace KV::UI
