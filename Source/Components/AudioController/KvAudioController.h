#pragma once

#include <JuceHeader.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "Components/AudioController/KvAudioCallbackEpoch.h"
#include "Components/AudioController/KvAudioPlaybackLayout.h"
#include "Components/AudioController/KvAudioThreadHandover.h"
#include "Components/AudioController/KvIAudioController.h"
#include "Components/AudioController/KvLevelMeter.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockControl.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"

namespace KV::ProjectHandling
{
class KvProjectDataAccess;
}

namespace KV::Audio
{
class KvIAudioDeviceHandler;

// Plays the current side through the audio device: the digital master (the
// tracks' audio through the side's and then the track's effect chain) or the
// analog preview, with the playhead, VU and peak-hold meters, muting and an
// overload guard that silences the output until playback stops.
//
// The audio thread reads only what the message thread has handed over
// through atomic hand-overs: the side's layout (taken while the state machine
// rests in the disc layout state) and prepared effect chains. It never takes
// a lock, never allocates and never reads project records. Replaced chains
// are destroyed only after the audio thread has left them. Leaving any state
// stops playback and waits (bounded) until the audio callback has left.
class KvAudioController : public juce::AudioSource,
                          public KvIAudioController,
                          public KV::StateMachine::KvIStateMachineListener,
                          public KV::Messaging::KvMessageListener<KvAudioController>
{
public:
    using MessageEffectSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;
    using MessageLayoutSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    using MessageProjectSampleRateChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using MessagePlaybackPositionChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AudioPlaybackPositionChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    // How long leaving a state waits for a running audio callback.
    static constexpr std::chrono::milliseconds callback_exit_timeout{2000};

    KvAudioController();
    ~KvAudioController() override;

    KvAudioController(const KvAudioController&) = delete;
    KvAudioController& operator=(const KvAudioController&) = delete;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill) override;

    void startPlayback() override;
    void stopPlayback() override;
    bool isPlaying() override { return m_playing.load(); }
    void setPlayAnalogPreview(bool play_analog_preview) override { m_play_analog_preview.store(play_analog_preview); }
    void setMuted(bool muted) override { m_muted.store(muted); }
    bool isMuted() override { return m_muted.load() || m_overload.load(); }
    int getPlayheadPosition() override { return m_playhead_position.load(); }
    void setPlayheadPosition(int position) override;
    void offsetPlayheadPosition(int samples) override;
    void offsetPlayheadPositionSeconds(double seconds) override;
    void offsetPlayheadPositionRevolutions(int revolutions) override;
    void stepPlayhead(bool forward) override;
    void skipPlayhead(bool forward) override;
    void returnToLastPlayPosition() override;
    float getCurrentVUValue(int channel) override;
    float getCurrentPeakHoldValue(int channel) override;
    bool readClipped(int channel) override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    // The track the audio thread plays now (-1 for none).
    int getCurrentTrack() const noexcept { return m_current_track.load(); }
    double getOverloadThreshold() const noexcept { return m_overload_threshold; }
    double getInputSensitivityGain() const noexcept { return m_input_sensitivity_gain.load(); }
    const juce::Array<juce::Range<int>>& getTrackRanges() const noexcept { return m_track_ranges; }

private:
    // Reads the project again a moment after a read found it busy (message
    // thread only): what plays follows the last change, not the one before.
    // A read is queued once, however often it found the project busy.
    class KvBusyRetry : public juce::Timer
    {
    public:
        using Read = void (KvAudioController::*)();

        explicit KvBusyRetry(KvAudioController& owner) : m_owner(owner) {}
        ~KvBusyRetry() override { stopTimer(); }
        void add(Read read);
        // Drops the reads that wait.
        void clear();
        void timerCallback() override;

    private:
        KvAudioController& m_owner;
        std::vector<Read> m_pending;
    };

    void updateSideEffects();
    void updateTrackEffects();
    void updateInputSensitivity();
    int updateCurrentTrack(const KvAudioPlaybackLayout& layout, int position) noexcept;
    void updateTrackRanges();
    void checkPlayheadPosition();
    void updatePlaybackLayout();
    // Runs `read` on the project: under the lock this thread holds already
    // (a caller that writes the project), else under a read lock of its own.
    // False, and nothing read, when neither can be had; then `again` (when
    // given) runs a moment later on the message thread. A user's action gives
    // none: done later it could follow a stop or a move made since.
    bool readProject(const std::function<void(const KV::ProjectHandling::KvProjectDataAccess&)>& read,
                     KvBusyRetry::Read again);

    void handleMessageProjectSampleRateChanged(const MessageProjectSampleRateChanged& message);
    void handleMessageLayoutSettingsChanged(const MessageLayoutSettingsChanged& message);
    void handleMessageEffectSettingsChanged(const MessageEffectSettingsChanged& message);

    // Playback off, overload cleared, meters reset.
    void haltPlayback() noexcept;
    // haltPlayback, then the side's layout is withdrawn and the wait for a
    // running callback follows.
    void haltAndWaitForCallback();
    void offsetPlayheadBy(double samples);
    void rewindToStart();
    void postPositionChanged();

    void renderPreview(juce::AudioBuffer<float>& buffer, int offset, int count, const KvAudioPlaybackLayout& layout) noexcept;
    void renderMaster(juce::AudioBuffer<float>& buffer, int offset, int count, const KvAudioPlaybackLayout& layout) noexcept;
    void updateMetersAndOverload(juce::AudioBuffer<float>& buffer, int offset, int count) noexcept;

    KvIAudioDeviceHandler* m_audio_device_handler = nullptr;
    juce::AudioSourcePlayer m_audio_source_player;
    std::atomic<double> m_sample_rate{-1.0};
    std::atomic<bool> m_muted{false};
    std::atomic<bool> m_overload{false};
    double m_overload_threshold = 1.0;
    KvLevelMeter m_meters[2];
    std::atomic<double> m_input_sensitivity_gain{1.0};
    std::atomic<std::int32_t> m_playhead_position{0};
    std::int32_t m_last_play_position = 0;
    juce::Array<juce::Range<int>> m_track_ranges;
    std::atomic<std::int32_t> m_current_track{-1};
    std::int32_t m_side_sample_count = 0;
    KvAudioCallbackEpoch m_callback_epoch;
    KvAudioThreadHandover<KvAudioPlaybackLayout> m_layout{m_callback_epoch};
    KvAudioThreadHandover<KV::SignalProcessing::KvAudioProcessorChain> m_side_effects{m_callback_epoch};
    KvAudioThreadHandover<KvAudioTrackChains> m_track_effects{m_callback_epoch};
    // Set on entering project processing: every kind but a save may replace the project.
    bool m_rewind_after_project_processing = true;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_play_analog_preview{false};
    KV::ProjectHandling::KvProjectDataLockControl m_lock_control;
    // Last: stopped before anything it reads goes.
    KvBusyRetry m_busy_retry{*this};
};
} // namespace KV::Audio
