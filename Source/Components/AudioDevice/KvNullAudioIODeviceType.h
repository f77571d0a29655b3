/*
 * Describes a device type with a fixed list to JUCE, so a scan has nothing to do.
 */
#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>

namespace KV::Audio
{
// The device type "Null" with its one output device "Null Output".
class KvNullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    KvNullAudioIODeviceType();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool want_input_names) const override;
    // The index refers to getDeviceNames(): 0 is its single output, and -1 stands for none, as the
    // input list is empty.
    int getDefaultDeviceIndex(bool for_input) const override { return for_input ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool as_input) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& output_device_name,
                                      const juce::String& input_device_name) override;
};
} // namespace KV::Audio
