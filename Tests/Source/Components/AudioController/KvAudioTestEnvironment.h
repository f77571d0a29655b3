#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Components/AudioController/KvAudioController.h"
#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowShelf.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Components/AudioController/KvComponent_AudioController.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"

namespace KV::Test
{
// Sample i of channel c of generated track t: a tone per track and channel.
inline float trackSample(int t, int c, int i)
{
    return static_cast<float>(0.4 * std::sin(0.01 * (i + 1) * (c + 1) + 0.7 * t) + 0.05 * (t + 1));
}

// Playback as start-up builds it around a project: the state machine (for the
// controller's state listener), the device handler on the Null device (in a
// fresh home folder) and the project of the fixture at 44.1 kHz. The Null
// device is paused, so only the test calls the render path, unless a test
// lets it run.
class KvAudioTestEnvironment : public KvProjectDataTestFixture
{
protected:
    void SetUp() override
    {
        KvProjectDataTestFixture::SetUp();
        ::setenv(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null", 1);
        KV::Audio::KvNullAudioIODevice::setPacing(KV::Audio::KvNullAudioIODevice::Pacing::Paused);
        KV::Audio::KvNullAudioIODevice::setRefusedSampleRate(-1.0, {});
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate));
        m_state_machine.create();
        m_device_handler = std::make_unique<KV::Audio::KvAudioDeviceHandler>();
        InterfaceManager().setInterface<KV::Audio::KvIAudioDeviceHandler>(m_device_handler.get());
        m_handler.getProjectData().reset();
    }

    void TearDown() override
    {
        m_controller.reset();
        KV::Audio::KvNullAudioIODevice::setPacing(KV::Audio::KvNullAudioIODevice::Pacing::Paused);
        InterfaceManager().removeInterface<KV::Audio::KvIAudioDeviceHandler>();
        m_device_handler.reset();
        m_state_machine.destroy();
        KV::Audio::KvNullAudioIODevice::setRefusedSampleRate(-1.0, {});
        KvProjectDataTestFixture::TearDown();
    }

    KV::Data::KvSide& side() { return m_handler.getProjectData().getSideRef(0); }

    // Appends a track of `length` samples (number t of the side), by default
    // the generated tone of that track.
    void addTrack(int length, const std::function<float(int t, int c, int i)>& sample = trackSample)
    {
        const int t = side().getTrackCount();
        KV::Data::KvTrack track("master" + juce::String(t), "Track " + juce::String(t), 0, length);
        auto& audio = track.getAudioBufferRef();
        audio.setSize(2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample(c, i, sample(t, c, i));
        side().addTrack(track);
    }

    void addTracks(const std::vector<int>& lengths)
    {
        for (const int length : lengths)
            addTrack(length);
    }

    // The controller in the disc layout state, as after start-up.
    KV::Audio::KvAudioController& makeController()
    {
        m_controller.reset();
        m_controller = std::make_unique<KV::Audio::KvAudioController>();
        m_controller->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
        return *m_controller;
    }

    // One block rendered by a direct call, as the device would ask for it.
    juce::AudioBuffer<float> render(int samples)
    {
        juce::AudioBuffer<float> buffer(2, samples);
        // Stale content that the render path must overwrite or clear.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 9.0f, samples);
        m_controller->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, 0, samples));
        return buffer;
    }

    static void setGain(KV::Data::KvAudioEffectsContainer& effects, double decibels)
    {
        auto gain = effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
        ASSERT_NE(gain, nullptr);
        ASSERT_TRUE(gain->AudioGain.set(units::KV::level::pseudo_dB_t(decibels), Orlisk::Typewrapper::ChangeOptions::None,
                                        Orlisk::Typewrapper::ChangeSource::Setter));
        gain->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    }

    static void enableHighPass(KV::Data::KvAudioEffectsContainer& effects, double hertz)
    {
        auto filter = effects.getEffect<KV::Data::KvEffectId::HighPass, KV::Data::KvAudioEffectHighPass>();
        ASSERT_NE(filter, nullptr);
        ASSERT_TRUE(filter->Frequency.set(units::frequency::hertz_t(hertz), Orlisk::Typewrapper::ChangeOptions::None,
                                          Orlisk::Typewrapper::ChangeSource::Setter));
        filter->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None,
                                  Orlisk::Typewrapper::ChangeSource::Setter);
    }

    KvTemporaryHome m_home;
    KV::Lifecycle::KvComponent_StateMachine m_state_machine;
    std::unique_ptr<KV::Audio::KvAudioDeviceHandler> m_device_handler;
    std::unique_ptr<KV::Audio::KvAudioController> m_controller;
};
} // namespace KV::Test
