#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Components/ProjectHandling/KvIUserInteraction.h"

namespace KV::UI
{
// Asks the user with the framework's alert windows and file choosers. Keeps
// no state between calls; most callers reach the process-wide instance through
// KvIUserInteraction::getUserInteraction().
class KvUserInteraction : public KvIUserInteraction
{
public:
    // What a project file chooser is asked to show.
    struct FileChooserRequest
    {
        juce::String title;
        juce::File start_folder;
        juce::String pattern;
        bool save = false;
    };
    // Shows a chooser and returns the chosen file (empty: none). Tests put
    // one in place so that no real chooser opens.
    using FileChooserFunction = std::function<juce::File(const FileChooserRequest&)>;

    // The process-wide instance, created on the first call and released when
    // the run level becomes Shutdown.
    static KvIUserInteraction::Ptr getUserInteractionPtr();
    // Replaces the chooser (empty: the application's) and returns the one replaced.
    static FileChooserFunction setFileChooserFunction(FileChooserFunction chooser);
    // Asks for one or more files to open through the same chooser: the one a
    // test put in place (one file) or the application's. Empty: none.
    static juce::Array<juce::File> chooseFilesToOpen(const FileChooserRequest& request);
    // The project file the save chooser's choice becomes: the chosen name
    // less its last extension, plus the project file extension.
    static juce::File makeProjectFile(const juce::File& chosen, const juce::String& extension);
    // Shows the chooser in place (a test's, else the application's) on
    // the message thread; empty when nothing was chosen. The caller holds no
    // project-data lock.
    static juce::File chooseFile(const FileChooserRequest& request);

    KvUserResponse showDialogSaveChanges(juce::Component* parent) override;
    KvUserResponse showDialogApplySettings() override;
    bool showDialogUseMarkers(const juce::String& filename) override;
    bool showDialogCorruptPreset(const juce::String& preset) override;
    bool showDialogOverwritePreset() override;
    bool showDialogDeletePreset(const juce::String& preset) override;
    bool showDialogGrooveMustUpdate(juce::Component* parent) override;
    bool showDialogGrooveShouldUpdate(juce::Component* parent) override;
    bool showDialogCrashAtCrash() override;
    bool showDialogCrashAtStart() override;
    bool showDialogReplaceFiles(const juce::StringArray& names) override;
    juce::File showDialogOpenProject() const override;
    juce::File showDialogSaveProject() const override;
    void showDialogError(juce::Component* parent,
                         std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error) override;
    void showMessage(juce::Component* parent, int icon, const std::string& title, bool async,
                     const std::string& message) override;
    void showDialogPresetNameAlreadyExisting(const std::string& preset_name) override;
    void showMessageBox(int icon, const juce::String& title, const juce::String& message,
                        const juce::String& button_text) override;

private:
    juce::File chooseProjectFile(bool save, const juce::String& title) const;
};
} // namespace KV::UI
