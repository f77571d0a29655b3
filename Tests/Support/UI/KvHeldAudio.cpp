#include "Support/UI/KvHeldAudio.h"

#include <algorithm>

#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"

namespace KV::Test
{
using KV::Audio::KvNullAudioIODevice;

KvHeldAudio::KvHeldAudio()
    : m_devices(InterfaceManager().getInterface<KV::Audio::KvIAudioDeviceHandler>()->getAudioDeviceManager())
{
    KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::Paused);
    m_devices.addAudioCallback(this);
}

KvHeldAudio::~KvHeldAudio()
{
    m_devices.removeAudioCallback(this);
    KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::RealTime);
}

bool KvHeldAudio::play(int blocks, std::chrono::milliseconds timeout)
{
    m_blocks_left.store(std::max(blocks, 0));
    if (blocks > 0)
        KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::RealTime);
    return pumpMessageLoopUntil([this] { return m_blocks_left.load() == 0; }, timeout);
}

void KvHeldAudio::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* output_channels,
                                                   int output_count, int samples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds what every callback but the first writes.
    for (int channel = 0; channel < output_count; ++channel)
        if (output_channels[channel] != nullptr)
            std::fill_n(output_channels[channel], samples, 0.0f);
    // The device reads the pacing before each block: set here, after the
    // player's part of the last block let through, it pulls no further one.
    int left = m_blocks_left.load();
    while (left > 0 && !m_blocks_left.compare_exchange_weak(left, left - 1))
    {
    }
    if (left <= 1)
        KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::Paused);
}
} // namespace KV::Test
