#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// The window of a local help page. Its page view is still to come: so far it
// keeps the address it was opened with. The close button and Escape only hide
// it; the launcher keeps and reuses it.
class KvWebBrowserDialog final : public juce::DialogWindow
{
public:
    KvWebBrowserDialog(const juce::String& title, const juce::String& url, bool resizable);

    void closeButtonPressed() override { setVisible(false); }
    // The page stays where it is.
    void showAnchor(const juce::String& anchor);

    const juce::String& getUrl() const noexcept { return m_url; }

private:
    juce::String m_url;
};
} // namespace KV::UI
