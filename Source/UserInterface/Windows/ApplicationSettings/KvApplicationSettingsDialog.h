#pragma once

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Windows/ApplicationSettings/KvGeneralSettingsComponent.h"
#include "UserInterface/Windows/ApplicationSettings/KvTabbedComponent.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

class KvIAudioController;

namespace KV::Audio
{
class KvIAudioDeviceHandler;
} // namespace KV::Audio

namespace KV::ProjectHandling
{
class KvIProjectHandler;
}

namespace KV::UI
{
class KvICommandHandler;

// The preferences: a General tab over a private copy of the application
// settings and an Audio Device tab that acts on the live device manager.
// Ok stores the copy, writes "app_settings.json" and the device state,
// announces the change and closes (1); Cancel and CloseDialog close (2)
// without writing. Opening stops a running playback. Built anew for every
// opening and shown modally.
class KvApplicationSettingsDialog final : public juce::Component,
                                          public KvUIComponent,
                                          public KvIDialogBase,
                                          public KV::Messaging::KvMessageListener<KvApplicationSettingsDialog>
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    // Throws (error 207 registered) when the project data is locked for writing.
    KvApplicationSettingsDialog();
    ~KvApplicationSettingsDialog() override;

    void resized() override;

    void handleMessageCloseDialog(const MessageCloseDialog& message);
    // Ends the modal state of the hosting dialog window with the result.
    void closeDialog(int result);

    // For tests.
    KV::Data::KvApplicationSettings& settings() { return m_settings; }
    KvTabbedComponent& tabs() { return m_tabs; }
    KvGeneralSettingsComponent& generalSettingsComponent() { return *m_general_settings_component; }
    juce::AudioDeviceSelectorComponent& audioDeviceSelector() { return *m_audio_device_selector; }
    juce::TextButton& okButton() { return m_ok_button; }
    juce::TextButton& cancelButton() { return m_cancel_button; }

private:
    void loadSettings();
    void onOk();

    KV::Audio::KvIAudioDeviceHandler* m_audio_device_handler = nullptr;
    KV::ProjectHandling::KvIProjectHandler* m_project_handler = nullptr;
    KvTabbedComponent m_tabs;
    std::unique_ptr<KvGeneralSettingsComponent> m_general_settings_component;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> m_audio_device_selector;
    KvIAudioController* m_audio_controller = nullptr;
    KvICommandHandler* m_command_handler = nullptr;
    juce::TextButton m_ok_button;
    juce::TextButton m_cancel_button;
    juce::TooltipWindow m_tooltip_window;
    KV::Data::KvApplicationSettings m_settings;
};
} // namespace KV::UI
