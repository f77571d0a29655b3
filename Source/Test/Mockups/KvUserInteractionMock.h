/*
 * Keeps the script of a test run: one response for each question, one file for each chooser, and a
 * trap that holds a single error. A test fills in the script through the setters before it
 * triggers the action that asks, and the show methods then read it from whichever thread they are
 * called on. Answers are not used up by being read, so a value stays in force until it is set
 * again, also across tests. The trapped error is the exception, as taking it empties the trap.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Components/ProjectHandling/KvIUserInteraction.h"

namespace KV::Test::Mockups
{
// Answers in the user's place while an automated test runs: each question
// from its own scripted answer (Yes is the first button, so a yes/no question
// answers true for Yes), each chooser with its scripted file. Shows nothing.
// An error that reaches it while the trap is set is kept for the self-test
// thread, which fails the running test with it.
class KvUserInteractionMock : public KV::UI::KvIUserInteraction
{
public:
    using KvUserResponse = KV::UI::KvUserResponse;

    // This pair without a suffix belongs to the save-changes question alone; it is no default for
    // the others, which have their own pairs below.
    void setUserResponse(KvUserResponse response) { m_response_save_changes = response; }
    KvUserResponse getUserResponse() const { return m_response_save_changes; }
    void setUserResponseUseMarkers(KvUserResponse response) { m_response_use_markers = response; }
    KvUserResponse getUserResponseUseMarkers() const { return m_response_use_markers; }
    void setUserResponseDeletePreset(KvUserResponse response) { m_response_delete_preset = response; }
    KvUserResponse getUserResponseDeletePreset() const { return m_response_delete_preset; }
    void setUserResponseCorruptPreset(KvUserResponse response) { m_response_corrupt_preset = response; }
    KvUserResponse getUserResponseCorruptPreset() const { return m_response_corrupt_preset; }
    void setUserResponseOverwritePreset(KvUserResponse response) { m_response_overwrite_preset = response; }
    KvUserResponse getUserResponseOverwritePreset() const { return m_response_overwrite_preset; }
    void setUserResponseGrooveMustUpdate(KvUserResponse response) { m_response_groove_must_update = response; }
    KvUserResponse getUserResponseGrooveMustUpdate() const { return m_response_groove_must_update; }
    void setUserResponseGrooveShouldUpdate(KvUserResponse response) { m_response_groove_should_update = response; }
    KvUserResponse getUserResponseGrooveShouldUpdate() const { return m_response_groove_should_update; }
    void setUserResponseApplySettings(KvUserResponse response) { m_response_apply_settings = response; }
    KvUserResponse getUserResponseApplySettings() const { return m_response_apply_settings; }
    void setUserResponseCrashAtCrash(KvUserResponse response) { m_response_crash_at_crash = response; }
    KvUserResponse getUserResponseCrashAtCrash() const { return m_response_crash_at_crash; }
    void setUserResponseCrashAtStart(KvUserResponse response) { m_response_crash_at_start = response; }
    KvUserResponse getUserResponseCrashAtStart() const { return m_response_crash_at_start; }
    void setUserResponseReplaceFiles(KvUserResponse response) { m_response_replace_files = response; }
    KvUserResponse getUserResponseReplaceFiles() const { return m_response_replace_files; }
    // The file has to be set before the chooser is triggered, as the chooser returns whatever is
    // stored at that moment and does not wait for one.
    void setOpenProjectFile(const juce::File& file);
    void setSaveProjectFile(const juce::File& file);
    // Switching the trap off stops new errors from being kept but does not discard one already
    // caught; that one stays until takeTrappedError is called.
    void setTrapOnErrorMessage(bool trap) { m_trap_on_error_message = trap; }

    // Whether an error reached the mock while the trap was set (the first
    // such error, possibly empty, goes to `error`); each is taken once.
    bool takeTrappedError(std::shared_ptr<KV::ErrorHandling::KvErrorData_Base>& error);

    // Together with the apply-settings question this hands back the full response, whereas the
    // remaining questions narrow it to a bool.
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
    // The choosers are const, which is why the mutex they lock is mutable.
    juce::File showDialogOpenProject() const override;
    juce::File showDialogSaveProject() const override;
    // Has an effect beyond logging: it fills the trap, so an error raised by a background action
    // can still be found after the action has returned.
    void showDialogError(juce::Component* parent,
                         std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error) override;
    // Writes title and message to the log and returns at once; the parent, the icon and the async
    // flag have no influence. A message box never fills the trap, which is reserved for
    // showDialogError.
    void showMessage(juce::Component* parent, int icon, const std::string& title, bool async,
                     const std::string& message) override;
    void showDialogPresetNameAlreadyExisting(const std::string& preset_name) override;
    void showMessageBox(int icon, const juce::String& title, const juce::String& message,
                        const juce::String& button_text) override;

private:
    // All responses start as No, so a question the test did not script is declined. A test that
    // needs an overwrite or a delete to go ahead must set Yes first. Each response is an
    // independent atomic: a reader sees the old or the new value, but two responses set one after
    // the other are not changed as one step.
    std::atomic<KvUserResponse> m_response_save_changes{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_use_markers{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_delete_preset{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_corrupt_preset{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_overwrite_preset{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_groove_must_update{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_groove_should_update{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_apply_settings{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_crash_at_crash{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_crash_at_start{KvUserResponse::No};
    std::atomic<KvUserResponse> m_response_replace_files{KvUserResponse::No};
    // Guards the two files and the flag and pointer of the trapped error, which are read and
    // written as whole objects or as a pair and so cannot be plain atomics like the responses.
    mutable std::mutex m_mutex;
    juce::File m_open_project_file;
    juce::File m_save_project_file;
    // Kept apart from the pointer because a null error can be trapped too: the flag is then true
    // while m_trapped_error stays null, and testing the pointer alone would miss it.
    bool m_error_trapped = false;
    // Shares ownership of the error, so it outlives the showDialogError call that delivered it.
    std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> m_trapped_error;
    // On from the start, so errors are caught without any setup; a test that expects an error box
    // has to switch it off or take the error itself.
    std::atomic<bool> m_trap_on_error_message{true};
};
} // namespace KV::Test::Mockups
