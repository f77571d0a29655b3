#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
KvWebBrowserDialog::KvWebBrowserDialog(const juce::String& title, const juce::String& url, bool resizable)
    : juce::DialogWindow(title, InterfaceManager().getInterface<Style::KvIStyle>()->getColour(Style::ColourId{6}),
                         true, true, 1.0f),
      m_url(url)
{
    tracePlaceholderCall("KvWebBrowserDialog");
    setUsingNativeTitleBar(true);
    setResizable(resizable, false);
}

void KvWebBrowserDialog::showAnchor(const juce::String&)
{
    tracePlaceholderCall("KvWebBrowserDialog::showAnchor");
}
} // namespace KV::UI
