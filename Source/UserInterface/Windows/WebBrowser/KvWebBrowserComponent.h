#pragma once

#include <JuceHeader.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "KvWebViewPipes.h"

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// The web view of a help window. While a page loads it paints a waiting text
// (and after two seconds a second line); after a failed load an error text;
// otherwise the page. Only the local help pages load in it: web links go to
// the desktop browser, other addresses are refused. The page is unloaded
// while the view is hidden.
class KvWebBrowserComponent final : public juce::WebBrowserComponent, public KvUIComponent, private juce::Timer
{
public:
    explicit KvWebBrowserComponent(juce::File help_folder);
    ~KvWebBrowserComponent() override;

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
    void timerCallback() override;

    juce::File m_help_folder;
    KV::KvWebViewPipes m_web_process_pipes;
    bool m_loading = true;
    bool m_network_error = false;
    bool m_hold_the_line = false;
};
} // namespace KV::UI
