#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <units.h>

#include <atomic>

#include "Components/AudioController/KvAudioCallbackEpoch.h"
#include "Components/AudioController/KvAudioThreadHandover.h"
#include "Components/ProjectData/ApplicationSettings/KvGeneratorMode.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/Unit.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"
#include "Components/ProjectData/Typewrapper/ValueRange.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"

namespace KV::Data
{
class KvAudioEffectsContainer;
}

namespace KV::Audio
{
class KvIAudioDeviceHandler;

// The test signal of the filter test: sine or uniform noise per channel with
// its own level, phase and frequency, at the generator's own sample rate,
// through an effect chain, mixed into the device output for the generator's
// whole life. The eight items are set on the message thread; the audio thread
// reads copies of them kept in atomics, and receives effect chains through
// the same hand-over as the audio controller.
class KvAudioGenerator : public juce::AudioSource,
                         public KV::Data::KvProjectDataChangeNotificationClient<KvAudioGenerator>
{
public:
    using ModeItem = KV::Data::KvProjectDataType<KV::Data::KvGeneratorMode, Orlisk::Typewrapper::ValuePool>;
    using SampleRateItem =
        KV::Data::KvProjectDataType<units::frequency::hertz_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValuePool>;
    using LevelItem = KV::Data::KvProjectDataType<units::KV::level::pseudo_dB_t, Orlisk::Typewrapper::Unit,
                                                  Orlisk::Typewrapper::ValueRange>;
    using FrequencyItem =
        KV::Data::KvProjectDataType<units::frequency::hertz_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;
    using PhaseItem =
        KV::Data::KvProjectDataType<units::angle::degree_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;

    // Asks the device for the generator's rate; a refused rate raises the
    // audio device error and throws, leaving nothing registered.
    KvAudioGenerator();
    ~KvAudioGenerator() override;

    KvAudioGenerator(const KvAudioGenerator&) = delete;
    KvAudioGenerator& operator=(const KvAudioGenerator&) = delete;

    // Replaces the effect chain by the container's processors, prepared for
    // the generator's rate. Message thread.
    void setEffects(const KV::Data::KvAudioEffectsContainer& effects);

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill) override;

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    ModeItem m_mode{KV::Data::ItemId::GeneratorMode};
    SampleRateItem m_sample_rate{KV::Data::ItemId::GeneratorSampleRate};
    LevelItem m_level_left{KV::Data::ItemId::GeneratorLevelLeft};
    LevelItem m_level_right{KV::Data::ItemId::GeneratorLevelRight};
    FrequencyItem m_frequency_left{KV::Data::ItemId::GeneratorFrequencyLeft};
    FrequencyItem m_frequency_right{KV::Data::ItemId::GeneratorFrequencyRight};
    PhaseItem m_phase_left{KV::Data::ItemId::GeneratorPhaseLeft};
    PhaseItem m_phase_right{KV::Data::ItemId::GeneratorPhaseRight};

private:
    void updatePhaseIncrements();
    // Copies the items for the audio thread.
    void updateParameters();
    void detachFromDevice() noexcept;

    KvIAudioDeviceHandler* m_audio_device_handler = nullptr;
    juce::AudioSourcePlayer m_player;
    std::atomic<bool> m_update_flag{false};
    std::atomic<double> m_phase_increment[2] = {0.0, 0.0};
    double m_phase_accumulator[2] = {0.0, 0.0};
    std::atomic<double> m_level_db[2] = {-3.0, -3.0};
    std::atomic<double> m_phase_degrees[2] = {0.0, 0.0};
    std::atomic<KV::Data::KvGeneratorMode> m_current_mode{KV::Data::KvGeneratorMode::Off};
    juce::Random m_random;
    KvAudioCallbackEpoch m_callback_epoch;
    KvAudioThreadHandover<KV::SignalProcessing::KvAudioProcessorChain> m_chain{m_callback_epoch};
    KV::Data::KvNotificationChangeInfo m_notification_action{KV::Data::KvNotificationAction::ProjectData_General};
};
} // namespace KV::Audio
