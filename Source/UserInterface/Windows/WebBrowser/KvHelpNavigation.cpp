/*
 * Decides by the address alone whether the help view loads it, hands it to the desktop browser or
 * refuses it. A file address is turned into a path, and both the page and the help folder are
 * resolved on disk before they are compared, so links and ".." parts cannot lead out of the
 * folder.
 */
#include "UserInterface/Windows/WebBrowser/KvHelpNavigation.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace KV::UI
{
namespace
{
// The path with every link and "." or ".." resolved; empty when it does not exist.
juce::String resolvedHelpPath(const juce::String& path)
{
    // With a null buffer realpath allocates the result with malloc, hence std::free as the
    // deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.toRawUTF8(), nullptr), &std::free);
    return resolved ? juce::String::fromUTF8(resolved.get()) : juce::String();
}
} // namespace

KvHelpNavigation::Decision KvHelpNavigation::decide(const juce::String& url, const juce::File& help_folder)
{
    if (url == "about:blank")
        return Decision::Load;
    const juce::String scheme = url.upToFirstOccurrenceOf(":", false, false).toLowerCase();
    if (!url.containsChar(':'))
        return Decision::Refuse;
    if (scheme == "http" || scheme == "https")
        return Decision::OpenInDesktopBrowser;
    if (scheme != "file" || help_folder == juce::File() || !url.startsWithIgnoreCase("file:///"))
        return Decision::Refuse;

    const juce::String without_fragment = url.upToFirstOccurrenceOf("#", false, false);
    if (without_fragment.containsChar('?'))
        return Decision::Refuse;
    const juce::String path = juce::URL::removeEscapeChars(without_fragment.substring(7));
    const juce::String page = resolvedHelpPath(path);
    const juce::String folder = resolvedHelpPath(help_folder.getFullPathName());
    // The added slash keeps neighbours out: "/help2/a.html" starts with "/help" but not with
    // "/help/".
    if (page.isEmpty() || folder.isEmpty() || !page.startsWith(folder + "/"))
        return Decision::Refuse;
    return juce::File(page).existsAsFile() ? Decision::Load : Decision::Refuse;
}

juce::String KvHelpNavigation::pageAddress(const juce::File& page)
{
    return juce::URL(page).toString(false);
}
} // namespace KV::UI
