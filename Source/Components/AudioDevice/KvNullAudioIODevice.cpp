/*
 * Runs a thread that asks the device callback for blocks and drops the result. open() starts the
 * thread, start() attaches a callback to it, stop() detaches the callback and close() ends both.
 * The callback mutex is held for the length of a block, so once stop() has the mutex no block is
 * running. Pacing, block count and refused rate are shared by all instances.
 */
#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include <juce_audio_devices/juce_audio_devices.h>

#include <thread>

namespace KV::Audio
{
KvNullAudioIODevice::KvNullAudioIODevice()
    : juce::AudioIODevice(DeviceName, TypeName), juce::Thread("Null Audio Device")
{
}

KvNullAudioIODevice::~KvNullAudioIODevice()
{
    close();
}

juce::StringArray KvNullAudioIODevice::getOutputChannelNames()
{
    return {"Left", "Right"};
}

juce::StringArray KvNullAudioIODevice::getInputChannelNames()
{
    return {};
}

juce::Array<double> KvNullAudioIODevice::getAvailableSampleRates()
{
    return {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
}

juce::Array<int> KvNullAudioIODevice::getAvailableBufferSizes()
{
    return {256, 512, 1024};
}

void KvNullAudioIODevice::setRefusedSampleRate(double sample_rate, const juce::String& error_text)
{
    std::lock_guard lock(s_refusal_mutex);
    // Rate and text change under one lock, so open() cannot pair a new rate with an old text.
    s_refused_rate = sample_rate;
    s_refusal_text = error_text;
}

juce::String KvNullAudioIODevice::open(const juce::BigInteger&, const juce::BigInteger& output_channels,
                                       double sample_rate, int buffer_size)
{
    // Ends an earlier thread before the buffer and the rate it uses are changed.
    close();
    {
        std::lock_guard lock(s_refusal_mutex);
        if (s_refused_rate >= 0.0 && sample_rate == s_refused_rate)
        {
            m_last_error = s_refusal_text;
            return m_last_error;
        }
    }
    m_last_error.clear();
    m_sample_rate = sample_rate > 0.0 ? sample_rate : 48000.0;
    m_buffer_size = buffer_size > 0 ? buffer_size : getDefaultBufferSize();
    m_output_channels = output_channels;
    // Keeps at most channels 0 and 1. With channels 0 to 5 the highest bit is 5, so 4 bits from
    // bit 2 on are cleared; with a highest bit of 1 or less, none are.
    m_output_channels.setRange(2, std::max(0, m_output_channels.getHighestBit() - 1), false);
    m_output.setSize(std::max(1, m_output_channels.countNumberOfSetBits()), m_buffer_size);
    m_open = true;
    startThread(juce::Thread::Priority::high);
    return {};
}

void KvNullAudioIODevice::close()
{
    stop();
    stopThread(5000);
    m_open = false;
}

void KvNullAudioIODevice::start(juce::AudioIODeviceCallback* callback)
{
    if (!m_open || callback == nullptr)
        return;
    stop();
    // Called before the callback is attached, so its first block comes after its preparation. The
    // mutex is not held here, since it is not recursive and the callback may ask isPlaying().
    callback->audioDeviceAboutToStart(this);
    std::lock_guard lock(m_callback_mutex);
    m_callback = callback;
}

void KvNullAudioIODevice::stop()
{
    juce::AudioIODeviceCallback* previous = nullptr;
    {
        // Waits for a running block.
        std::lock_guard lock(m_callback_mutex);
        previous = m_callback;
        m_callback = nullptr;
    }
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool KvNullAudioIODevice::isPlaying()
{
    std::lock_guard lock(m_callback_mutex);
    return m_callback != nullptr;
}

void KvNullAudioIODevice::run()
{
    double start_ms = juce::Time::getMillisecondCounterHiRes();
    std::int64_t blocks = 0;
    while (!threadShouldExit())
    {
        const Pacing pacing = s_pacing.load();
        if (pacing == Pacing::Paused)
        {
            wait(1);
            // The time base moves along during a pause; otherwise the missed blocks would follow
            // in a burst.
            start_ms = juce::Time::getMillisecondCounterHiRes();
            blocks = 0;
            continue;
        }
        {
            std::lock_guard lock(m_callback_mutex);
            if (m_callback != nullptr)
            {
                m_output.clear();
                m_callback->audioDeviceIOCallbackWithContext(nullptr, 0, m_output.getArrayOfWritePointers(),
                                                             m_output.getNumChannels(), m_buffer_size, {});
            }
        }
        // Counts the beat of the open device, also while no callback is attached.
        ++s_block_count;
        ++blocks;
        if (pacing == Pacing::RealTime)
        {
            // Due times are reckoned from the start, so rounded waits do not add up. With 512
            // samples at 48000 Hz, block 1 is due after 10.67 ms and block 3 after 32 ms.
            const double due_ms = start_ms + static_cast<double>(blocks) * m_buffer_size * 1000.0 / m_sample_rate;
            const double wait_ms = due_ms - juce::Time::getMillisecondCounterHiRes();
            if (wait_ms > 0.0)
                wait(static_cast<int>(wait_ms) + 1);
        }
        else
        {
            // Lets other threads take the device manager's callback lock between blocks.
            std::this_thread::yield();
        }
    }
}
} // namespace KV::Audio
