#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KV::UI
{
// The toolkit's file browser for opening, whose "file:" field takes a typed
// or pasted path also when several files may be chosen (the toolkit makes
// the field read-only then). A path in the field that is not the list's
// selection is the user's own and wins over the selection.
class KvFileBrowser : public juce::FileBrowserComponent
{
public:
    // The filter must outlive the browser.
    KvFileBrowser(bool several, const juce::File& start_folder, const juce::FileFilter* filter);
    ~KvFileBrowser() override = default;

    // Existing files only: the typed path, else the files selected in the list.
    juce::Array<juce::File> getChosenFiles() const;
    juce::TextEditor& getFileField() const { return *m_field; }

    // Return in the field when it names existing files (a folder is opened).
    std::function<void()> onConfirm;

private:
    void enterFieldText();
    juce::Array<juce::File> selectedFiles() const;
    bool fieldShowsSelection(const juce::Array<juce::File>& selected) const;
    juce::File typedFile() const;

    juce::TextEditor* m_field = nullptr;
    juce::DirectoryContentsDisplayComponent* m_list = nullptr;

    JUCE_DECLARE_NON_COPYABLE(KvFileBrowser)
};
} // namespace KV::UI
