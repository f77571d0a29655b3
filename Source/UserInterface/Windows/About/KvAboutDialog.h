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
// The about box: logo, product name (with the development stage outside a
// release), version line and rights notice. Texts are fixed when it is built.
// It closes with its modal window or on CloseDialog for its own id.
class KvAboutDialog final : public juce::Component,
                            public KvUIComponent,
                            public KV::Messaging::KvMessageListener<KvAboutDialog>,
                            public KvIDialogBase
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    KvAboutDialog();
    ~KvAboutDialog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void handleMessageCloseDialog(const MessageCloseDialog& message);

    const juce::Label& productLabel() const { return m_product_label; }
    const juce::Label& versionLabel() const { return m_version_label; }
    const juce::Label& noticeLabel() const { return m_notice_label; }
    // Where the logo is drawn.
    juce::Rectangle<int> logoBounds() const;

    // The product and version texts for the build's current stage.
    static juce::String productText();
    static juce::String versionText();

private:
    juce::Label m_notice_label;
    juce::Label m_product_label;
    juce::Label m_version_label;
    juce::Image m_logo;
};
} // namespace KV::UI
