#include "Test/Mockups/KvUserInteractionMock.h"

#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Logging/KvLog.h"

namespace KV::Test::Mockups
{
using KV::UI::KvUserResponse;

void KvUserInteractionMock::setOpenProjectFile(const juce::File& file)
{
    std::lock_guard lock(m_mutex);
    m_open_project_file = file;
}

void KvUserInteractionMock::setSaveProjectFile(const juce::File& file)
{
    std::lock_guard lock(m_mutex);
    m_save_project_file = file;
}

KvUserResponse KvUserInteractionMock::showDialogSaveChanges(juce::Component*)
{
    return m_response.load();
}

KvUserResponse KvUserInteractionMock::showDialogApplySettings()
{
    return m_response.load();
}

bool KvUserInteractionMock::showDialogUseMarkers(const juce::String&)
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogCorruptPreset(const juce::String&)
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogOverwritePreset()
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogDeletePreset(const juce::String&)
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogGrooveMustUpdate(juce::Component*)
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogGrooveShouldUpdate(juce::Component*)
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogCrashAtCrash()
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogCrashAtStart()
{
    return m_answer.load();
}

bool KvUserInteractionMock::showDialogReplaceFiles(const juce::StringArray&)
{
    return m_answer.load();
}

juce::File KvUserInteractionMock::showDialogOpenProject() const
{
    std::lock_guard lock(m_mutex);
    return m_open_project_file;
}

juce::File KvUserInteractionMock::showDialogSaveProject() const
{
    std::lock_guard lock(m_mutex);
    return m_save_project_file;
}

void KvUserInteractionMock::showDialogError(juce::Component*, std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error)
{
    KV_LOG(Info, Test, "Error box not shown during the test: " << (error != nullptr ? error->getPublicText() : std::string()));
}

void KvUserInteractionMock::showMessage(juce::Component*, int, const std::string& title, bool, const std::string& message)
{
    KV_LOG(Info, Test, "Message box not shown during the test: " << title << ": " << message);
}

void KvUserInteractionMock::showDialogPresetNameAlreadyExisting(const std::string& preset_name)
{
    KV_LOG(Info, Test, "Preset name box not shown during the test: " << preset_name);
}

void KvUserInteractionMock::showMessageBox(int, const juce::String& title, const juce::String& message, const juce::String&)
{
    KV_LOG(Info, Test, "Message box not shown during the test: " << title << ": " << message);
}
} // namespace KV::Test::Mockups
