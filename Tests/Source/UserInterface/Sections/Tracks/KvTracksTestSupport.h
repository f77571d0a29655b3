#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadStateMachineEvent.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"

namespace KV::Test
{
// Every message the tracks tree and section post, as they arrive.
class KvTracksMessageRecorder : public KV::Messaging::KvMessageListener<KvTracksMessageRecorder>
{
public:
    using Actions = KV::UI::KvTracksTreeRowActions;
    using EventMessage = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StateMachineEvent,
                                                  KV::Messaging::KvMessagePayloadStateMachineEvent>;
    using EnabledMessage = KV::UI::KvCommandHandler::MessageChangeCommandsEnabled;

    KvTracksMessageRecorder()
    {
        using KV::Messaging::KvMessageHandler;
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onSelection);
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onTitles);
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onEffects);
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onPause);
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onResume);
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onEnabled);
        KvMessageHandler::registerMessageCallback(this, &KvTracksMessageRecorder::onEvent);
    }
    ~KvTracksMessageRecorder() override { stopListening(); }

    void onSelection(const Actions::MessageTrackSelectionChanged&) { record(17); }
    void onTitles(const Actions::MessageTrackTitlesChanged&) { record(18); }
    void onEffects(const Actions::MessageEffectSettingsChanged&) { record(22); }
    void onPause(const Actions::MessagePauseAllCommands&) { record(39); }
    void onResume(const Actions::MessageResumeAllCommands&) { record(40); }
    void onEnabled(const EnabledMessage& message)
    {
        m_enabled.push_back(message.getPayload().getEnabled());
        m_disabled.push_back(message.getPayload().getDisabled());
        record(37);
    }
    void onEvent(const EventMessage& message)
    {
        m_events.push_back(message.getPayload().getEvent());
        record(7);
    }

    int count(int id) const
    {
        const auto found = m_counts.find(id);
        return found != m_counts.end() ? found->second : 0;
    }
    // The events of one class, in the order posted.
    template <class Event>
    std::vector<std::shared_ptr<Event>> events() const
    {
        std::vector<std::shared_ptr<Event>> found;
        for (const auto& event : m_events)
            if (auto typed = std::dynamic_pointer_cast<Event>(event))
                found.push_back(typed);
        return found;
    }
    void clear()
    {
        m_counts.clear();
        m_order.clear();
        m_events.clear();
        m_enabled.clear();
        m_disabled.clear();
    }

    std::map<int, int> m_counts;
    std::vector<int> m_order;
    std::vector<StateMachineClient::EventPtr> m_events;
    std::vector<std::vector<KV::UI::KvCommandIdentifier>> m_enabled;
    std::vector<std::vector<KV::UI::KvCommandIdentifier>> m_disabled;

private:
    void record(int id)
    {
        ++m_counts[id];
        m_order.push_back(id);
    }
};

// One side of a test project: its tracks' lengths in samples.
using KvSideLengths = std::vector<int>;

// Replaces the project's sides by sides "A", "B", ... holding tracks
// "Track s.t" of the given lengths (silent audio of that length, as a track
// read from its master file holds its samples), makes `current` the current
// side and sets the track-data flag when any track exists. False when the
// project data are busy.
inline bool makeProject(const std::vector<KvSideLengths>& sides, int current = 0)
{
    KV::Audio::KvSampleRateHandler::setSampleRate(44100.0);
    // As every change that replaces tracks: the thumbnail jobs of the old
    // project read its tracks' audio without the data lock.
    const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        return false;
    const auto access = lock.getAccess();
    auto& list = access.getProjectData().getSidesRef();
    list.clear();
    bool any_track = false;
    for (std::size_t s = 0; s < sides.size(); ++s)
    {
        auto& side = list.emplace_back();
        side.setLabel(juce::String::charToString(static_cast<juce::juce_wchar>('A' + s)));
        for (std::size_t t = 0; t < sides[s].size(); ++t)
        {
            auto& track =
                side.addTrack(KV::Data::KvTrack("", "Track " + juce::String(s) + "." + juce::String(t), 0, sides[s][t]));
            track.getAudioBufferRef().resizeKeeping(sides[s][t]);
            any_track = true;
        }
    }
    access.setCurrentSideIndex(current);
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    if (any_track)
        state->addFlag(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
    else
        state->removeFlag(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
    return true;
}

// A short WAV file (stereo, 44.1 kHz, 16 bit, a tone, by default of 440 Hz
// at a quarter of full scale) written by the framework's own writer: a file
// the add-tracks flow accepts.
inline juce::File writeToneFile(const juce::File& file, int samples = 4410, float amplitude = 0.25f,
                                float frequency = 440.0f)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> buffer(2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const float value =
            amplitude * std::sin(2.0f * juce::MathConstants<float>::pi * frequency * static_cast<float>(i) / 44100.0f);
        buffer.setSample(0, i, value);
        buffer.setSample(1, i, value);
    }
    juce::WavAudioFormat format;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return {};
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    writer->writeFromAudioSampleBuffer(buffer, 0, samples);
    return file;
}

// Starts the state machine as the main window does, once.
inline void startStateMachine()
{
    auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    if (machine->getCurrentState() != StateMachineClient::StateId::DiscLayout && !machine->hasPendingEvents(true))
        machine->initialise();
}

// Waits until the state machine rests in DiscLayout with nothing queued.
inline bool waitForDiscLayout()
{
    startStateMachine();
    auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    return pumpMessageLoopUntil(
        [machine]
        {
            return machine->getCurrentState() == StateMachineClient::StateId::DiscLayout &&
                   !machine->hasPendingEvents(true);
        });
}
} // namespace KV::Test
