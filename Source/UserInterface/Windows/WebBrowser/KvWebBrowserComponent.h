#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Windows/WebBrowser/KvWebViewFrame.h"

namespace KV::UI
{
// The web view of a help window. While a page loads it paints a waiting text
// (and after two seconds a second line); after a failed load an error text;
// otherwise the page. Only the local help pages load in it: web links go to
// the desktop browser, other addresses are refused. Taking it down never
// waits for its web process's events (KvWebViewFrame).
class KvWebBrowserComponent final : public juce::Component,
                                    public KvUIComponent,
                                    private KvWebViewFrame::Owner,
                                    private juce::Timer
{
public:
    explicit KvWebBrowserComponent(juce::File help_folder);
    ~KvWebBrowserComponent() override;

    void goToURL(const juce::String& url);
    void goBack();
    void goForward();
    // At quit: the view hears its web process no more, so that taking it
    // down later waits for nothing. Message thread only.
    void letGoOfWebProcess();

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool pageAboutToLoad(const juce::String& new_url) override;
    void pageFinishedLoading(const juce::String& url) override;
    bool pageLoadHadNetworkError(const juce::String& error_info) override;
    void newWindowAttemptingToLoad(const juce::String& new_url) override;

    bool isLoading() const noexcept { return m_loading; }
    bool hasNetworkError() const noexcept { return m_network_error; }
    bool isHoldingTheLine() const noexcept { return m_hold_the_line; }

private:
    void paintBehindPage(juce::Graphics& g) override;
    void timerCallback() override;

    juce::File m_help_folder;
    bool m_loading = true;
    bool m_network_error = false;
    bool m_hold_the_line = false;
    std::unique_ptr<KvWebViewFrame> m_frame;
};
} // namespace KV::UI
