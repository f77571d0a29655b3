#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::ProjectHandling
{
class KvIProjectHandler;
}

namespace KV::UI
{
// The status bar: what the application is doing, with a small progress bar
// while a job reports progress, and at the right the project's audio
// format, its size on disk and the free disk space.
class KvStatusSection : public juce::Component,
                        public KvUIComponent,
                        public KV::StateMachine::KvIStateMachineListener,
                        public KV::Messaging::KvMessageListener<KvStatusSection>,
                        private juce::Timer
{
public:
    using KvMessageProjectSampleRateChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using KvMessageUpdateStatusInfo =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                 KV::Messaging::KvMessagePayloadUpdateStatusInfo>;
    using KvMessageWaveformBusyChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::WaveformBusyChanged,
                                 KV::Messaging::KvMessagePayloadParameterTemplate<bool>>;

    // The status text goes back to "Ready" this long after a state entry.
    static constexpr int ready_delay_ms = 2000;

    KvStatusSection();
    ~KvStatusSection() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    void handleMessageProjectSampleRateChanged(const KvMessageProjectSampleRateChanged& message);
    void handleMessageUpdateStatusInfo(const KvMessageUpdateStatusInfo& message);
    void handleMessageWaveformBusyChanged(const KvMessageWaveformBusyChanged& message);

    // "Ready" waits as "Updating…" while the window shows work under way
    // (the waveform's busy sign), and shows once that has ended.
    void setStatusInfo(const juce::String& text, bool append, double progress);
    void updateAudioFormatInfo();
    void updateProjectSizeInfo();
    void updateDiskSpaceInfo();

    // "PCM · 44.1 kHz"; empty without audio or sample rate.
    static juce::String audioFormatText(bool hasAudio, double sampleRate);

    // For tests and screenshots.
    juce::ProgressBar& progressBar() noexcept { return m_progress_bar; }
    double progressValue() const noexcept { return m_progress; }
    juce::Label& statusLabel() noexcept { return m_status_label; }
    // Whether the text is still to return to "Ready".
    bool isReturnToReadyDue() const noexcept { return isTimerRunning(); }
    juce::Label& audioFormatLabel() noexcept { return m_audio_format_label; }
    juce::Label& projectSizeLabel() noexcept { return m_project_size_label; }
    juce::Label& diskSpaceLabel() noexcept { return m_disk_space_label; }

private:
    // Puts back "Ready"; a timer of our own is stopped with the section,
    // where a detached delayed call would outlive it.
    void timerCallback() override;

    KV::ProjectHandling::KvIProjectHandler* m_project_handler;
    double m_progress = -1.0;
    // The waveform shows its busy sign.
    bool m_work_shown = false;
    // "Updating…" stands for a "Ready" that waits for the work shown to end.
    bool m_ready_waits = false;
    juce::ProgressBar m_progress_bar{m_progress};
    juce::Label m_status_label;
    juce::Label m_audio_format_label;
    juce::Label m_project_size_label;
    juce::Label m_disk_space_label;
    const int m_field_width = 60;
    const int m_field_gap = 20;
};
} // namespace KV::UI
