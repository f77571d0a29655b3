#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Audio
{
// The application's one audio output. Sound sources register their own
// players with the device manager; the handler plays nothing itself.
class KvIAudioDeviceHandler : public Interfaceable, public InterfaceClass<KvIAudioDeviceHandler>
{
public:
    ~KvIAudioDeviceHandler() override = default;

    // Writes the device set-up to "audiostate.xml" in the user data folder.
    virtual void saveAudioDeviceState() = 0;
    // The open device's current rate in Hz; 0 when no device is open.
    virtual double getDeviceSampleRate() = 0;
    // Runs the device at the rate; false for a negative rate. A refused
    // set-up raises the audio device error (250) and throws. Message thread only.
    virtual bool setDeviceSampleRate(double sample_rate, bool force_restart) = 0;
    virtual juce::AudioDeviceManager& getAudioDeviceManager() = 0;
    virtual void logAudioDeviceInfo() = 0;
};
} // namespace KV::Audio
