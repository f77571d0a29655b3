/*
 * Renders a test tone or noise block by block on the audio thread and runs it through an effect
 * chain that can be swapped meanwhile. Project items are edited elsewhere; a change notification
 * copies them into atomics, and the block renderer reads those copies, not the items. The angle of
 * each channel carries over from block to block. Items, copies and a first chain must be ready
 * before the player is attached, and notifications come last; teardown runs in the reverse order.
 */
#include "Components/AudioController/KvAudioGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Audio
{
using KV::Data::ItemId;
using KV::Data::KvGeneratorMode;

namespace
{
constexpr double two_pi = 6.283185307179586;

// Decibels become a linear factor, 10^(dB/20): 0 gives 1 and -3 gives about 0.708. At -100 or
// below the result is exactly zero.
double gainOf(double decibels) noexcept
{
    return decibels > -100.0 ? std::pow(10.0, decibels * 0.05) : 0.0;
}
} // namespace

KvAudioGenerator::KvAudioGenerator()
{
    m_audio_device_handler = InterfaceManager().getInterface<KvIAudioDeviceHandler>();

    using units::frequency::hertz_t;
    m_mode.setValuePool({KvGeneratorMode::Off, KvGeneratorMode::Noise, KvGeneratorMode::Sine, KvGeneratorMode::Sweep},
                        KvGeneratorMode::Off);
    m_sample_rate.setValuePool({hertz_t(44100.0), hertz_t(48000.0), hertz_t(88200.0), hertz_t(96000.0),
                                hertz_t(192000.0)},
                               hertz_t(48000.0));
    for (auto* level : {&m_level_left, &m_level_right})
        level->setRange(units::KV::level::pseudo_dB_t(-60.0), units::KV::level::pseudo_dB_t(0.0),
                        units::KV::level::pseudo_dB_t(-3.0));
    for (auto* phase : {&m_phase_left, &m_phase_right})
        phase->setRange(units::angle::degree_t(0.0), units::angle::degree_t(360.0), units::angle::degree_t(0.0));
    for (auto* frequency : {&m_frequency_left, &m_frequency_right})
        frequency->setRange(hertz_t(5.0), hertz_t(20000.0), hertz_t(1000.0));
    // The copies and a first chain have to be in place before the player gets its source, because
    // setSource can call prepareToPlay at once and blocks may follow.
    updateParameters();
    updatePhaseIncrements();
    m_chain.publish(std::make_unique<KV::SignalProcessing::KvAudioProcessorChain>());

    m_audio_device_handler->getAudioDeviceManager().addAudioCallback(&m_player);
    m_player.setSource(this);
    try
    {
        m_audio_device_handler->setDeviceSampleRate(m_sample_rate.get().value(), true);
        registerForNotifications();
    }
    catch (...)
    {
        // The destructor does not run: nothing may stay registered with this object.
        detachFromDevice();
        throw;
    }
}

KvAudioGenerator::~KvAudioGenerator()
{
    unregisterFromNotifications();
    detachFromDevice();
}

void KvAudioGenerator::detachFromDevice() noexcept
{
    // Waits for a running block; afterwards no callback reaches this object.
    m_player.setSource(nullptr);
    m_audio_device_handler->getAudioDeviceManager().removeAudioCallback(&m_player);
}

// Turns each frequency into radians per sample: 1000 Hz at 48000 Hz gives 2π/48, about 0.131, so
// one cycle takes 48 samples. A rate change needs this call as much as a frequency change does.
void KvAudioGenerator::updatePhaseIncrements()
{
    const double rate = m_sample_rate.get().value();
    m_phase_increment[0].store(two_pi * m_frequency_left.get().value() / rate);
    m_phase_increment[1].store(two_pi * m_frequency_right.get().value() / rate);
}

// Each value is its own atomic, so a block rendered during this call may see a new left level with
// an old right one. Frequencies travel separately, as increments.
void KvAudioGenerator::updateParameters()
{
    m_current_mode.store(m_mode.get());
    m_level_db[0].store(m_level_left.get().value());
    m_level_db[1].store(m_level_right.get().value());
    m_phase_degrees[0].store(m_phase_left.get().value());
    m_phase_degrees[1].store(m_phase_right.get().value());
}

void KvAudioGenerator::setEffects(const KV::Data::KvAudioEffectsContainer& effects)
{
    // While the flag is set, getNextAudioBlock returns right after clearing, so blocks are silent
    // during the swap. Restoring the earlier value, not a plain false, keeps a flag that was
    // already set on entry.
    const bool was_updating = m_update_flag.exchange(true);
    auto chain = std::make_unique<KV::SignalProcessing::KvAudioProcessorChain>(effects.createAudioProcessors());
    // Preparation must precede publishing, as the audio thread may pick the chain up from then on.
    KV::SignalProcessing::prepareToPlayAll(*chain, m_sample_rate.get().value(), -1);
    m_chain.publish(std::move(chain));
    m_update_flag.store(was_updating);
}

void KvAudioGenerator::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    updatePhaseIncrements();
    // Called before the player's callbacks start, so the active chain is idle.
    if (auto* chain = m_chain.get())
        KV::SignalProcessing::prepareToPlayAll(*chain, sampleRate, samplesPerBlockExpected);
}

void KvAudioGenerator::getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill)
{
    // Spans the whole block, since m_chain is tied to this epoch and the chain taken below is in
    // use until the end.
    KvAudioCallbackEpoch::Scope scope(m_callback_epoch);
    if (bufferToFill.buffer == nullptr)
        return;
    // Clearing first makes the early returns below play silence instead of stale samples.
    bufferToFill.clearActiveBufferRegion();
    if (m_update_flag.load())
        return;

    auto& buffer = *bufferToFill.buffer;
    const int offset = std::max(0, bufferToFill.startSample);
    // Limits the block to what the buffer holds: 64 samples wanted from 500 in a buffer of 512
    // give 12, and a start past the end gives 0.
    const int count = std::clamp(bufferToFill.numSamples, 0, std::max(0, buffer.getNumSamples() - offset));
    const int channels = std::min(buffer.getNumChannels(), 2);
    const KvGeneratorMode mode = m_current_mode.load();
    // An empty block has no sample to point at.
    if (mode == KvGeneratorMode::Off || channels < 1 || count == 0)
        return;

    const double gain[2] = {gainOf(m_level_db[0].load()), gainOf(m_level_db[1].load())};
    const double phase[2] = {m_phase_degrees[0].load() / 180.0 * juce::MathConstants<double>::pi,
                             m_phase_degrees[1].load() / 180.0 * juce::MathConstants<double>::pi};
    // In a mono buffer both pointers name channel 0, so the second stays valid though the loops do
    // not write through it. Channels beyond the second stay cleared.
    float* out[2] = {buffer.getWritePointer(0, offset), buffer.getWritePointer(channels - 1, offset)};

    if (mode == KvGeneratorMode::Sine)
    {
        const double increment[2] = {m_phase_increment[0].load(), m_phase_increment[1].load()};
        double theta[2] = {m_phase_accumulator[0], m_phase_accumulator[1]};
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                // The phase setting is added here and not accumulated, so changing it shifts the
                // tone without disturbing the running angle.
                const auto s = static_cast<float>(std::sin(phase[c] + theta[c]));
                out[c][i] = static_cast<float>(static_cast<double>(s) * gain[c]);
            }
            // Wrapping at 2π keeps the angle small, so precision does not fade over a long run.
            for (int c = 0; c < 2; ++c)
                theta[c] = std::fmod(theta[c] + increment[c], two_pi);
        }
        m_phase_accumulator[0] = theta[0];
        m_phase_accumulator[1] = theta[1];
    }
    else if (mode == KvGeneratorMode::Noise)
    {
        for (int i = 0; i < count; ++i)
        {
            // Values run from 0 to just below 1 and are mapped to -1 to just below 1, so 0.75
            // becomes 0.5 before the gain. Separate draws keep the channels independent.
            const float r[2] = {m_random.nextFloat(), m_random.nextFloat()};
            for (int c = 0; c < channels; ++c)
                out[c][i] = static_cast<float>(static_cast<double>((r[c] - 0.5f) * 2.0f) * gain[c]);
        }
    }

    // Sine, noise and the not yet defined sweep (silence) pass the chain.
    if (auto* chain = m_chain.get())
    {
        // The view wraps the output buffer's own memory from the offset on, so the chain works in
        // place.
        float* pointers[2] = {out[0], out[1]};
        juce::AudioBuffer<float> view(pointers, channels, count);
        KV::SignalProcessing::processBlockAll(*chain, view);
    }
}

void KvAudioGenerator::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (!notification || notification->getDomain() != KV::Data::KvNotificationDomain::ProjectData)
        return;
    updateParameters();
    // Tested first because this branch also renews both increments, which covers a notification
    // carrying rate and frequency together. Mode, level and phase need only the copy above.
    if (notification->containsItem(ItemId::GeneratorSampleRate))
    {
        updatePhaseIncrements();
        m_audio_device_handler->setDeviceSampleRate(m_sample_rate.get().value(), true);
    }
    else if (notification->containsItem(ItemId::GeneratorFrequencyLeft)
             || notification->containsItem(ItemId::GeneratorFrequencyRight))
    {
        updatePhaseIncrements();
    }
}

KV::Data::KvNotificationProfile::EntryList KvAudioGenerator::getNotificationRegistrations()
{
    // All eight items: the audio thread's copies follow every change.
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->enabled_ids = {ItemId::GeneratorMode,          ItemId::GeneratorSampleRate,   ItemId::GeneratorLevelLeft,
                          ItemId::GeneratorLevelRight,    ItemId::GeneratorPhaseLeft,    ItemId::GeneratorPhaseRight,
                          ItemId::GeneratorFrequencyLeft, ItemId::GeneratorFrequencyRight};
    return {entry};
}
} // namespace KV::Audio
