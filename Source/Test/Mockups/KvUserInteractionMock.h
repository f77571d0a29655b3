#pragma once

#include <atomic>
#include <mutex>

#include "Components/ProjectHandling/KvIUserInteraction.h"

namespace KV::Test::Mockups
{
// Answers in the user's place while an automated test runs: every
// three-button question with the scripted response, every other question with
// the scripted answer, every chooser with its scripted file. Shows no window;
// message boxes are logged.
class KvUserInteractionMock : public KV::UI::KvIUserInteraction
{
public:
    void setResponse(KV::UI::KvUserResponse response) { m_response = response; }
    void setAnswer(bool answer) { m_answer = answer; }
    void setOpenProjectFile(const juce::File& file);
    void setSaveProjectFile(const juce::File& file);

    KV::UI::KvUserResponse showDialogSaveChanges(juce::Component* parent) override;
    KV::UI::KvUserResponse showDialogApplySettings() override;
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
    std::atomic<KV::UI::KvUserResponse> m_response{KV::UI::KvUserResponse::Cancel};
    std::atomic<bool> m_answer{false};
    mutable std::mutex m_mutex;
    juce::File m_open_project_file;
    juce::File m_save_project_file;
};
} // namespace KV::Test::Mockups
