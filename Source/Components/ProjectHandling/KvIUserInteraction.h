#pragma once

#include <JuceHeader.h>

#include <memory>
#include <string>

namespace juce
{
class Component;
}

namespace KV::ErrorHandling
{
class KvErrorData_Base;
}

namespace KV::UI
{
// Answers of the three-button questions; the values are the framework's
// results of a three-button alert (first 1, second 2, third or Escape 0).
enum class KvUserResponse : int
{
    Cancel = 0,
    Yes = 1,
    No = 2
};

// The one way code asks the user a question, shows a message box or asks for
// a project file. The application's implementation (in the user interface)
// shows alert windows and file choosers; while a self-test runs the test
// manager's mock answers, and unit tests put a scripted one in place, so no
// window opens there.
class KvIUserInteraction
{
public:
    using Ptr = std::shared_ptr<KvIUserInteraction>;
    using Provider = Ptr (*)();

    virtual ~KvIUserInteraction() = default;

    // The object that asks now: one a test put in place; else the test
    // manager's mock while an automated test runs; else the application's.
    // Empty when there is none of them.
    static Ptr getUserInteraction();
    // Puts `user_interaction` in place (empty: none) and returns the one it replaces.
    static Ptr setUserInteraction(Ptr user_interaction);
    // How the application's implementation is reached; the user interface
    // installs it when the components are created (null: none).
    static void setApplicationUserInteraction(Provider provider);
    // The application's own implementation (empty: none installed).
    static Ptr getApplicationUserInteraction();

    // The questions. They may be asked from any thread; the calling thread
    // waits for the answer, or until the application quits (then Cancel or
    // false).
    virtual KvUserResponse showDialogSaveChanges(juce::Component* parent) = 0;
    virtual KvUserResponse showDialogApplySettings() = 0;
    // Whether a file's cue markers split it into tracks.
    virtual bool showDialogUseMarkers(const juce::String& filename) = 0;
    virtual bool showDialogCorruptPreset(const juce::String& preset) = 0;
    virtual bool showDialogOverwritePreset() = 0;
    virtual bool showDialogDeletePreset(const juce::String& preset) = 0;
    // The track layout no longer matches the groove: true to process, false to clear.
    virtual bool showDialogGrooveMustUpdate(juce::Component* parent) = 0;
    // The settings no longer match the groove: true to process now.
    virtual bool showDialogGrooveShouldUpdate(juce::Component* parent) = 0;
    virtual bool showDialogCrashAtCrash() = 0;
    virtual bool showDialogCrashAtStart() = 0;
    // Files of these names exist already: true to replace them.
    virtual bool showDialogReplaceFiles(const juce::StringArray& names) = 0;

    // The project file choosers (message thread only); an empty file when
    // nothing was chosen.
    virtual juce::File showDialogOpenProject() const = 0;
    virtual juce::File showDialogSaveProject() const = 0;

    // Message boxes. `icon` is a juce::MessageBoxIconType value.
    virtual void showDialogError(juce::Component* parent,
                                 std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error) = 0;
    virtual void showMessage(juce::Component* parent, int icon, const std::string& title, bool async,
                             const std::string& message) = 0;
    virtual void showDialogPresetNameAlreadyExisting(const std::string& preset_name) = 0;
    virtual void showMessageBox(int icon, const juce::String& title, const juce::String& message,
                                const juce::String& button_text) = 0;
};
} // namespace KV::UI
