#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "UserInterface/Common/KvChildProcess.h"

namespace KV::UI
{
// The desktop's file chooser: zenity or kdialog when installed, started
// through KvChildProcess, else the framework's own chooser window. The
// framework's native chooser is never used: its child process closed its pipe
// twice (closing whatever file another thread had opened meanwhile) and it
// changed this process's working folder.
class KvNativeFileChooser : private juce::Timer
{
public:
    enum class Mode
    {
        Open,
        OpenMany,
        Save,
        Folder
    };
    struct Request
    {
        juce::String title;
        // A folder to start in, or a file whose folder and name are proposed.
        juce::File start;
        // Wildcards separated by ';' (e.g. "*.wav;*.flac"); empty: every file.
        juce::String pattern;
        Mode mode = Mode::Open;
    };
    using Callback = std::function<void(const juce::Array<juce::File>&)>;

    explicit KvNativeFileChooser(Request request);
    ~KvNativeFileChooser() override;

    // Runs the chooser while the message loop goes on; the chosen files
    // (empty: none). Message thread only.
    juce::Array<juce::File> runModally();
    // Opens the chooser and returns; `done` gets the chosen files on the
    // message thread, unless this object is gone first.
    void launchAsync(Callback done);

    // Shows one chooser modally and returns its choice.
    static juce::Array<juce::File> choose(const Request& request);
    static juce::File chooseOne(const Request& request);

    // The command line of the desktop's chooser; empty when neither is installed.
    static juce::StringArray desktopCommand(const Request& request);

private:
    void timerCallback() override;
    void startDesktopChooser();
    juce::Array<juce::File> chosenFiles() const;
    std::unique_ptr<juce::FileChooser> makeToolkitChooser() const;
    static int toolkitFlags(Mode mode);

    Request m_request;
    juce::StringArray m_command;
    std::unique_ptr<KvChildProcess> m_process;
    std::unique_ptr<juce::FileChooser> m_toolkit_chooser;
    Callback m_done;
};
} // namespace KV::UI
