/*
 * Wraps the help view in a window with optional back and forward buttons. The view and the buttons
 * sit in a content component that is a member, so the window refers to it without owning it. The
 * address is kept beside the view so that a jump to a section can be built from the current page.
 */
#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "Utilities/KvFile.h"

namespace KV::UI
{
KvWebBrowserDialog::KvWebBrowserDialog(const juce::String& title, const juce::String& url, bool showNavigation,
                                       bool alwaysOnTop)
    : juce::DialogWindow(title, styleColour(6), true, true, 1.0f),
      KvIDialogBase(KvDialogId::WebBrowser),
      m_show_navigation(showNavigation),
      m_browser(KV::Util::KvFile::getHelpDirectory()),
      m_url(url)
{
    // Registered for the life of the window, hidden or not; the destructor ends it with
    // stopListening.
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvWebBrowserDialog::onCloseDialog);
    setAlwaysOnTop(alwaysOnTop);
    if (m_show_navigation)
    {
        m_back_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { m_browser.goBack(); });
        m_forward_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { m_browser.goForward(); });
        m_content.addAndMakeVisible(m_back_button);
        m_content.addAndMakeVisible(m_forward_button);
        m_back_button.setDrawables(styleDrawable(34), 0);
        m_forward_button.setDrawables(styleDrawable(35), 0);
    }
    m_content.addAndMakeVisible(m_browser);
    m_browser.goToURL(m_url);
    setContentNonOwned(&m_content, false);
    setUsingNativeTitleBar(true);
}

// Listening ends first, so no close message arrives during destruction. The content is then taken
// off the window while both still exist, since members are destroyed before the window base.
KvWebBrowserDialog::~KvWebBrowserDialog()
{
    stopListening();
    clearContentComponent();
}

void KvWebBrowserDialog::resized()
{
    juce::DialogWindow::resized();
    const int width = getWidth();
    const int height = getHeight();
    m_content.setSize(width, height);
    if (!m_show_navigation)
    {
        m_browser.setSize(width, height);
        KvLayout::relative(&m_content, m_browser, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 0.0f, 0.0f);
        return;
    }
    // Example with g = 10, b = 30, s = 5 and a width of 800: the buttons take a column at x = 10,
    // the page starts at x = 40 and is 760 wide, and the forward button sits at y = 45 below the
    // back button at y = 0.
    const float g = styleDimension(7);
    const float b = styleDimension(11);
    const float s = styleDimension(6);
    m_browser.setBounds(static_cast<int>(g + b), 0, static_cast<int>(static_cast<float>(width) - (g + b)), height);
    m_back_button.setBounds(static_cast<int>(g), 0, static_cast<int>(b), static_cast<int>(b));
    m_forward_button.setBounds(static_cast<int>(g), static_cast<int>(g + s + b), static_cast<int>(b),
                               static_cast<int>(b));
}

// An earlier section is cut off first, so jumps do not pile up: "a.html#one" with the anchor "two"
// becomes "a.html#two".
void KvWebBrowserDialog::showAnchor(const juce::String& anchor)
{
    // The same page at the section the anchor names.
    m_url = m_url.upToFirstOccurrenceOf("#", false, false) + "#" + anchor;
    m_browser.goToURL(m_url);
}

void KvWebBrowserDialog::onCloseDialog(const MessageCloseDialog& message)
{
    // The message names the dialog it is meant for, so those for other dialogs are ignored.
    if (message.getPayload().getDialogId() == m_dialog_id)
        setVisible(false);
}
} // namespace KV::UI
