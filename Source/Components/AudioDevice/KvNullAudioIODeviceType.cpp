/*
 * Offers JUCE's device manager one output device and no inputs, and creates the device on request.
 */
#include "Components/AudioDevice/KvNullAudioIODeviceType.h"
#include <juce_audio_devices/juce_audio_devices.h>

#include "Components/AudioDevice/KvNullAudioIODevice.h"

namespace KV::Audio
{
KvNullAudioIODeviceType::KvNullAudioIODeviceType() : juce::AudioIODeviceType(KvNullAudioIODevice::TypeName) {}

juce::StringArray KvNullAudioIODeviceType::getDeviceNames(bool want_input_names) const
{
    if (want_input_names)
        return {};
    return {KvNullAudioIODevice::DeviceName};
}

// An input query or a device of another class gives -1, JUCE's value for not found.
int KvNullAudioIODeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool as_input) const
{
    return !as_input && dynamic_cast<KvNullAudioIODevice*>(device) != nullptr ? 0 : -1;
}

// The caller owns the result. Two empty names also get the device; an unknown output name, or an
// input name alone, gets null.
juce::AudioIODevice* KvNullAudioIODeviceType::createDevice(const juce::String& output_device_name,
                                                           const juce::String& input_device_name)
{
    if (output_device_name.isNotEmpty() && output_device_name != KvNullAudioIODevice::DeviceName)
        return nullptr;
    if (output_device_name.isEmpty() && input_device_name.isNotEmpty())
        return nullptr;
    return new KvNullAudioIODevice();
}
} // namespace KV::Audio
