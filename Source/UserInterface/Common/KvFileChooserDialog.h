#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvFileBrowser.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// The chooser of files to open: the toolkit's browser, whose "file:" field
// takes a typed or pasted path in every mode, with Open and Cancel. Open
// (or Return, or a double-click on a file) ends it with the chosen files.
class KvFileChooserDialog : public juce::Component, public KvUIComponent, private juce::FileBrowserListener
{
public:
    // pattern: the toolkit's wildcards, separated by ";" or ",".
    KvFileChooserDialog(const juce::File& start_folder, const juce::String& pattern, bool several);
    ~KvFileChooserDialog() override;

    // Shows the chooser in a modal window and waits for the user (message
    // thread only); the chosen files, empty when cancelled.
    static juce::Array<juce::File> browseForFilesToOpen(const juce::String& title, const juce::File& start_folder,
                                                         const juce::String& pattern, bool several);

    KvFileBrowser& getBrowser() noexcept { return m_browser; }
    void resized() override;

private:
    void selectionChanged() override;
    void fileClicked(const juce::File& file, const juce::MouseEvent& event) override;
    void fileDoubleClicked(const juce::File& file) override;
    void browserRootChanged(const juce::File& root) override;

    void confirm();
    void close(int result);

    // Before the browser, which reads it from its own thread.
    juce::WildcardFileFilter m_filter;
    KvFileBrowser m_browser;
    juce::TextButton m_open_button;
    juce::TextButton m_cancel_button;

    JUCE_DECLARE_NON_COPYABLE(KvFileChooserDialog)
};
} // namespace KV::UI
