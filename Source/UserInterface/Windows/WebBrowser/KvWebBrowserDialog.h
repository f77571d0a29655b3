#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserComponent.h"

namespace KV::UI
{
// The window of a local help page. The close button, Escape and CloseDialog
// for the web browser id only hide it; the launcher keeps and reuses it.
// A window that stays on top is made so before the page view joins it: on
// X11 that change rebuilds the native window, and the embedded web view's
// window went with the old one (its web process then died of an X error).
class KvWebBrowserDialog final : public KvUIComponent,
                                 public juce::DialogWindow,
                                 public KV::Messaging::KvMessageListener<KvWebBrowserDialog>,
                                 public KvIDialogBase
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    KvWebBrowserDialog(const juce::String& title, const juce::String& url, bool showNavigation,
                       bool alwaysOnTop = false);
    ~KvWebBrowserDialog() override;

    void resized() override;
    void closeButtonPressed() override { setVisible(false); }
    bool escapeKeyPressed() override
    {
        setVisible(false);
        return true;
    }
    // Scrolls the page to the section with this id.
    void showAnchor(const juce::String& anchor);

    // The address shown, with the section last asked for.
    const juce::String& getUrl() const noexcept { return m_url; }
    KvWebBrowserComponent& getBrowser() noexcept { return m_browser; }

private:
    void onCloseDialog(const MessageCloseDialog& message);

    bool m_show_navigation;
    KvWebBrowserComponent m_browser;
    juce::Component m_content;
    KvDrawableButton m_forward_button;
    KvDrawableButton m_back_button;
    juce::String m_url;
};
} // namespace KV::UI
