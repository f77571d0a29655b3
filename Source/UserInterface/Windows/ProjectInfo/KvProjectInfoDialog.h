#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

namespace KV::UI
{
// Edits the project's title, number, artist, client and comments. Apply
// writes all five as typed and announces the change once; Cancel, or
// CloseDialog for this dialog, closes it without writing. The content of a
// modal dialog window; message thread only. The constructor throws
// KvError (207) when the project data are being written elsewhere.
class KvProjectInfoDialog final : public juce::Component,
                                  public KvUIComponent,
                                  public KvIDialogBase,
                                  public KV::Messaging::KvMessageListener<KvProjectInfoDialog>
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    KvProjectInfoDialog();
    ~KvProjectInfoDialog() override;

    void resized() override;

private:
    void loadDetails();
    void saveDetails();
    void onCloseDialog(const MessageCloseDialog& message);
    void closeWithResult(int result);

    juce::Label m_project_label;
    juce::TextEditor m_project_editor;
    juce::Label m_number_label;
    juce::TextEditor m_number_editor;
    juce::Label m_artist_label;
    juce::TextEditor m_artist_editor;
    juce::Label m_client_label;
    juce::TextEditor m_client_editor;
    juce::Label m_comments_label;
    juce::TextEditor m_comments_editor;
    juce::TextButton m_apply_button;
    juce::TextButton m_cancel_button;
};
} // namespace KV::UI
