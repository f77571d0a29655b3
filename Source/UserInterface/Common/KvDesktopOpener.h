#pragma once

#include <JuceHeader.h>

#include <functional>

namespace KV::UI
{
// Opens addresses and files with the desktop's opener ("xdg-open"), started
// directly with an argument vector: no shell ever sees the text. Only http,
// https and file addresses are opened; anything else is refused and logged.
class KvDesktopOpener
{
public:
    // Starts the program of arguments[0] with the arguments; true when it started.
    using Launcher = std::function<bool(const juce::StringArray& arguments)>;

    static bool openUrl(const juce::String& url);
    static bool openFile(const juce::File& file);

    // Replaces how the opener is started (tests record the arguments); an
    // empty function restores the real start.
    static void setLauncher(Launcher launcher);
};
} // namespace KV::UI
