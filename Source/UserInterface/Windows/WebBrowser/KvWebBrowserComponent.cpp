/*
 * Shows help pages in an embedded frame and paints a waiting or error text in their place. The
 * frame calls back into this class as its owner, and these callbacks set the loading and error
 * flags. Painting reads the flags to choose the text, while resized reads them to show or hide the
 * frame's child views, so a callback that changes what is seen has to trigger both. A timer
 * started by the waiting paint adds the second line.
 */
#include "UserInterface/Windows/WebBrowser/KvWebBrowserComponent.h"

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Logging/KvLog.h"
#include "UserInterface/Common/KvDesktopOpener.h"
#include "UserInterface/Windows/WebBrowser/KvHelpNavigation.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;

// Follows the help policy for an address the page asks for; true when it may load here.
bool followHelpLink(const juce::String& url, const juce::File& help_folder)
{
    // Only Load lets the view go on. A web address is opened outside and still answers false, so
    // the view stays on its page; a refusal leaves the switch and is logged without the address.
    switch (KvHelpNavigation::decide(url, help_folder))
    {
    case KvHelpNavigation::Decision::Load:
        return true;
    case KvHelpNavigation::Decision::OpenInDesktopBrowser:
        KvDesktopOpener::openUrl(url);
        return false;
    case KvHelpNavigation::Decision::Refuse:
        break;
    }
    KV_LOG(Warning, MainComponent, "Help view refused an address outside the help pages.");
    return false;
}
} // namespace

// Owner is a private base, so the cast to it is made here, inside the class, where it is
// accessible; make_unique could not convert the reference itself.
KvWebBrowserComponent::KvWebBrowserComponent(juce::File help_folder)
    : m_help_folder(std::move(help_folder)), m_frame(std::make_unique<KvWebViewFrame>(static_cast<KvWebViewFrame::Owner&>(*this)))
{
    setOpaque(true);
    addAndMakeVisible(*m_frame);
}

// The timer is stopped first so that no tick can reach a frame already given away. Ownership of
// the frame then passes to takeDown, and m_frame is empty afterwards.
KvWebBrowserComponent::~KvWebBrowserComponent()
{
    stopTimer();
    KvWebViewFrame::takeDown(std::move(m_frame));
}

void KvWebBrowserComponent::goToURL(const juce::String& url)
{
    m_frame->goToURL(url);
}

void KvWebBrowserComponent::goBack()
{
    m_frame->goBack();
}

void KvWebBrowserComponent::goForward()
{
    m_frame->goForward();
}

void KvWebBrowserComponent::letGoOfWebProcess()
{
    m_frame->letGoOfWebProcess();
}

void KvWebBrowserComponent::paint(juce::Graphics& g)
{
    paintBehindPage(g);
}

// The frame covers the view and paints this under the embedded page.
void KvWebBrowserComponent::paintBehindPage(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    // Loading is tested before the error, so the waiting text wins if both flags are set.
    if (m_loading)
    {
        g.fillAll(styleColour(6));
        const juce::Font& font = styleFont(10);
        const int line = static_cast<int>(font.getHeight());
        // Centres one line of text: a view 400 high with a line of 20 puts it at y = 190.
        const juce::Rectangle<int> text_area(0, (height - line) / 2, width, line);
        g.setColour(styleColour(1));
        g.setFont(font);
        g.drawText(Text::translate(Text::TextIdMainStatusUpdating), text_area, juce::Justification::centred, true);
        if (!m_hold_the_line)
        {
            // The countdown starts with the paint, not with the load, and a repaint before it ends
            // starts the two seconds again.
            startTimer(2000);
            return;
        }
        const juce::Font& small = styleFont(3);
        g.setFont(small);
        g.drawText(Text::translate(Text::TextIdMainStatusHoldTheLine),
                   text_area.withY(text_area.getY() + static_cast<int>(small.getHeight() + styleDimension(7))),
                   juce::Justification::centred, true);
        return;
    }
    if (m_network_error)
    {
        g.fillAll(styleColour(6));
        const juce::Font& font = styleFont(10);
        // Room for three lines is centred: a font height of 20 in a view 400 high gives a block of
        // 60 and a start at y = 170.
        const int block = static_cast<int>(font.getHeight() * 3.0f);
        g.setColour(styleColour(1));
        g.setFont(font);
        g.drawMultiLineText(Text::translate(Text::TextIdMainStatusNetworkError), 0, (height - block) / 2, width,
                            juce::Justification::centred, 0.0f);
    }
}

void KvWebBrowserComponent::resized()
{
    // The view makes way for the waiting or error painting.
    const bool shown = !m_loading && !m_network_error;
    // Also called by the page callbacks after a flag change, to bring the visibility of the child
    // views up to date even though the size is the same.
    m_frame->setBounds(getLocalBounds());
    for (auto* view : m_frame->getChildren())
        view->setVisible(shown);
}

bool KvWebBrowserComponent::pageAboutToLoad(const juce::String& new_url)
{
    if (!followHelpLink(new_url, m_help_folder))
        return false;
    m_loading = true;
    // A new load starts afresh: an earlier failure must not hide this page.
    m_network_error = false;
    return true;
}

void KvWebBrowserComponent::pageFinishedLoading(const juce::String& url)
{
    // For the blank page only the flag is cleared; the repaint and the change of visibility are
    // left to a real page.
    m_loading = false;
    if (url == "about:blank")
        return;
    m_frame->repaint();
    resized();
}

bool KvWebBrowserComponent::pageLoadHadNetworkError(const juce::String&)
{
    // Must be cleared along with setting the error, or painting would stay on the waiting text.
    m_loading = false;
    m_network_error = true;
    m_frame->repaint();
    resized();
    return false;
}

void KvWebBrowserComponent::newWindowAttemptingToLoad(const juce::String& new_url)
{
    // A new window never opens here: a web address goes to the desktop browser.
    const auto decision = KvHelpNavigation::decide(new_url, m_help_folder);
    // Even a help page that could load in the view is refused as a new window.
    if (decision == KvHelpNavigation::Decision::OpenInDesktopBrowser)
        KvDesktopOpener::openUrl(new_url);
    else
        KV_LOG(Warning, MainComponent, "Help view refused a new window.");
}

void KvWebBrowserComponent::timerCallback()
{
    // A juce::Timer repeats until stopped, and one tick is enough to bring in the second line.
    stopTimer();
    m_hold_the_line = true;
    m_frame->repaint();
}
} // namespace KV::UI
