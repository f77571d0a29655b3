/*
 * Supplies scripted answers to calls that would otherwise open a dialog, and logs message boxes
 * instead of showing them. Questions read one atomic each and take no lock, while the project
 * files and the trapped error go through the shared mutex. Errors take a longer path: on to the
 * application's own interaction if the test manager asks for it, then to the log, then into the
 * trap, from which takeTrappedError hands them out.
 */
#include "Test/Mockups/KvUserInteractionMock.h"

#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvITestManager.h"

#include <utility>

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

// Passes the scripted response on unchanged instead of reducing it to a bool, so the caller can
// tell all values of the response type apart.
KvUserResponse KvUserInteractionMock::showDialogSaveChanges(juce::Component*)
{
    return m_response_save_changes.load();
}

KvUserResponse KvUserInteractionMock::showDialogApplySettings()
{
    return m_response_apply_settings.load();
}

// Yes alone counts as consent: No, the initial value, gives false, and so does any other response.
// The other questions that return a bool follow the same rule.
bool KvUserInteractionMock::showDialogUseMarkers(const juce::String&)
{
    return m_response_use_markers.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogCorruptPreset(const juce::String&)
{
    return m_response_corrupt_preset.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogOverwritePreset()
{
    return m_response_overwrite_preset.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogDeletePreset(const juce::String&)
{
    return m_response_delete_preset.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogGrooveMustUpdate(juce::Component*)
{
    return m_response_groove_must_update.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogGrooveShouldUpdate(juce::Component*)
{
    return m_response_groove_should_update.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogCrashAtCrash()
{
    return m_response_crash_at_crash.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogCrashAtStart()
{
    return m_response_crash_at_start.load() == KvUserResponse::Yes;
}

bool KvUserInteractionMock::showDialogReplaceFiles(const juce::StringArray&)
{
    return m_response_replace_files.load() == KvUserResponse::Yes;
}

juce::File KvUserInteractionMock::showDialogOpenProject() const
{
    // The lock covers the copy into the return value, so a setter on another thread cannot change
    // the file halfway through.
    std::lock_guard lock(m_mutex);
    return m_open_project_file;
}

juce::File KvUserInteractionMock::showDialogSaveProject() const
{
    std::lock_guard lock(m_mutex);
    return m_save_project_file;
}

void KvUserInteractionMock::showDialogError(juce::Component* parent,
                                            std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error)
{
    InterfaceManager registry;
    // The registry is asked whether a test manager exists before the manager is used, since the
    // result is dereferenced at once. The error is passed on by copy, because the log and the trap
    // still need it.
    if (registry.hasInterface<KvITestManager>() && registry.getInterface<KvITestManager>()->isShowUserInteraction())
        if (const auto application = KV::UI::KvIUserInteraction::getApplicationUserInteraction())
            application->showDialogError(parent, error);
    KV_LOG(Info, Test, "Error box not shown during the test: " << (error != nullptr ? error->getPublicText() : std::string()));
    if (m_trap_on_error_message.load())
    {
        std::lock_guard lock(m_mutex);
        // The first error wins: later ones are logged but not kept until takeTrappedError has
        // emptied the trap.
        if (!m_error_trapped)
        {
            m_error_trapped = true;
            m_trapped_error = std::move(error);
        }
    }
}

bool KvUserInteractionMock::takeTrappedError(std::shared_ptr<KV::ErrorHandling::KvErrorData_Base>& error)
{
    std::lock_guard lock(m_mutex);
    // Pointer and flag are reset under one lock, so no new error can slip in between. A second
    // call in a row returns false and leaves the caller's pointer null.
    error = std::exchange(m_trapped_error, nullptr);
    return std::exchange(m_error_trapped, false);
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
