#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace KV::Audio
{
// An output device without sound card: its own thread pulls blocks from the
// device callback, paced like a real device or as fast as the callback
// returns. Used by tests, CI and machines without audio.
class KvNullAudioIODevice : public juce::AudioIODevice, private juce::Thread
{
public:
    static constexpr const char* TypeName = "Null";
    static constexpr const char* DeviceName = "Null Output";

    KvNullAudioIODevice();
    ~KvNullAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return 512; }

    juce::String open(const juce::BigInteger& input_channels, const juce::BigInteger& output_channels,
                      double sample_rate, int buffer_size) override;
    void close() override;
    bool isOpen() override { return m_open; }
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override { return m_last_error; }

    int getCurrentBufferSizeSamples() override { return m_buffer_size; }
    double getCurrentSampleRate() override { return m_sample_rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return m_output_channels; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    enum class Pacing
    {
        // A block per block duration, like a sound card.
        RealTime,
        // The next block as soon as the callback has returned.
        AsFastAsPossible,
        // No blocks until the pacing changes (the device stays open).
        Paused
    };

    // Pacing of every Null device.
    static void setPacing(Pacing pacing) noexcept { s_pacing.store(pacing); }
    // Makes open() refuse this rate with the text (a negative rate refuses none).
    static void setRefusedSampleRate(double sample_rate, const juce::String& error_text);
    // Blocks pulled by all Null devices since the process started.
    static std::uint64_t getBlockCount() noexcept { return s_block_count.load(); }

private:
    void run() override;

    juce::AudioBuffer<float> m_output;
    juce::BigInteger m_output_channels;
    double m_sample_rate = 48000.0;
    int m_buffer_size = 512;
    bool m_open = false;
    juce::String m_last_error;

    std::mutex m_callback_mutex;
    juce::AudioIODeviceCallback* m_callback = nullptr;

    static inline std::atomic<Pacing> s_pacing{Pacing::RealTime};
    static inline std::atomic<std::uint64_t> s_block_count{0};
    static inline std::mutex s_refusal_mutex;
    static inline double s_refused_rate = -1.0;
    static inline juce::String s_refusal_text;
};
} // namespace KV::Audio
