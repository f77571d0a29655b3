#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>

namespace KV::Test
{
// Holds the blocks of the Null audio device while it lives: the device stays
// open, the transport keeps playing or not and the level meters keep their
// last reading, so a test looks at playback that cannot run to the side's
// end first, however late a busy machine looks. play() lets a number of
// blocks through in real time; the device holds again after the last of
// them. At the end the device runs in real time again.
class KvHeldAudio : private juce::AudioIODeviceCallback
{
public:
    KvHeldAudio();
    ~KvHeldAudio() override;
    KvHeldAudio(const KvHeldAudio&) = delete;
    KvHeldAudio& operator=(const KvHeldAudio&) = delete;

    // Lets `blocks` blocks through and runs the message loop until the device
    // has pulled them; false when it did not within the time-out.
    bool play(int blocks, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void audioDeviceIOCallbackWithContext(const float* const* input_channels, int input_count,
                                          float* const* output_channels, int output_count, int samples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    juce::AudioDeviceManager& m_devices;
    std::atomic<int> m_blocks_left{0};
};
} // namespace KV::Test
