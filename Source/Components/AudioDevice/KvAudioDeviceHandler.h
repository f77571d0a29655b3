#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"

namespace KV::Audio
{
// Owns the application's device manager (no inputs, two outputs). At start
// it restores the set-up saved in "audiostate.xml"; the device's rate
// follows the project rate (ProjectSampleRateChanged) and the sound sources'
// requests. The device type "Null" is always offered; the environment
// variable KV_AUDIO_DEVICE_TYPE=Null makes it the only one.
class KvAudioDeviceHandler : public juce::ChangeListener,
                             public KvIAudioDeviceHandler,
                             public KV::Messaging::KvMessageListener<KvAudioDeviceHandler>
{
public:
    using MessageProjectSampleRateChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    static constexpr const char* DeviceTypeVariable = "KV_AUDIO_DEVICE_TYPE";

    KvAudioDeviceHandler();
    ~KvAudioDeviceHandler() override;

    KvAudioDeviceHandler(const KvAudioDeviceHandler&) = delete;
    KvAudioDeviceHandler& operator=(const KvAudioDeviceHandler&) = delete;

    void changeListenerCallback(juce::ChangeBroadcaster*) override {}

    void saveAudioDeviceState() override;
    double getDeviceSampleRate() override;
    bool setDeviceSampleRate(double sample_rate, bool force_restart) override;
    juce::AudioDeviceManager& getAudioDeviceManager() override { return m_device_manager; }
    void logAudioDeviceInfo() override;

    // The state file in the user data folder.
    static juce::File getAudioStateFile();
    // The saved set-up, or an element named "NULL" when there is none.
    static std::unique_ptr<juce::XmlElement> readAudioDeviceState();

private:
    void handleMessageProjectSampleRateChanged(const MessageProjectSampleRateChanged& message);
    void addDeviceTypes();
    void initialiseAudioDevice();

    juce::AudioDeviceManager m_device_manager;
};
} // namespace KV::Audio
