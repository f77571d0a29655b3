#pragma once

#include <JuceHeader.h>

namespace KV::UI
{
// Where the help view may go: only the local help pages load in it; web
// links go to the desktop browser; everything else is refused.
class KvHelpNavigation
{
public:
    enum class Decision
    {
        Load,
        OpenInDesktopBrowser,
        Refuse
    };

    // about:blank and file addresses of pages inside the help folder (links
    // resolved, fragments allowed) load; http and https go outside.
    static Decision decide(const juce::String& url, const juce::File& help_folder);
    // The file address of a page, as the view expects it.
    static juce::String pageAddress(const juce::File& page);
};
} // namespace KV::UI
