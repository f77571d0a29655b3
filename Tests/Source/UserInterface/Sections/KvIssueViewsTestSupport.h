#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/ProjectStateFlags.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/UserInterface/Sections/KvFakeAudioController.h"
#include "Support/KvTestSupport.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Test
{
// The fake audio controller in the registry in place of the real one while
// it lives; it clamps to its side (empty until set) and announces each move.
class KvScopedFakeAudioController
{
public:
    KvScopedFakeAudioController()
    {
        m_fake.m_side_length = 0;
        m_fake.m_announce_positions = true;
    }
    KvFakeAudioController& operator*() { return m_fake; }
    KvFakeAudioController* operator->() { return &m_fake; }

private:
    KvFakeAudioController m_fake;
    KvInterfaceSwap<KvIAudioController> m_swap{&m_fake};
};

// A state-machine event of the given id, as the state machine hands it to listeners.
class KvTestStateEvent : public StateMachineClient::StateEvent
{
public:
    explicit KvTestStateEvent(StateMachineClient::EventId id) : m_id(id) {}
    StateMachineClient::EventId getEventId() const override { return m_id; }

private:
    StateMachineClient::EventId m_id;
};

inline StateMachineClient::EventPtr stateEvent(StateMachineClient::EventId id)
{
    return std::make_shared<KvTestStateEvent>(id);
}

// One issue with the fields the views use.
inline KV::Data::KvIssue makeIssue(KV::Data::KvAnalysisParameter parameter, KV::Data::KvIssueLevel level, int start,
                                   int stop, int peak_sample = 0, double peak_value = 0.0, double weight = 0.0)
{
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    KV::Data::KvIssue issue;
    issue.m_parameter.set(parameter, ChangeOptions::None, ChangeSource::Setter);
    issue.m_level.set(level, ChangeOptions::None, ChangeSource::Setter);
    issue.m_start_sample.set(start, ChangeOptions::None, ChangeSource::Setter);
    issue.m_stop_sample.set(stop, ChangeOptions::None, ChangeSource::Setter);
    issue.m_peak_sample.set(peak_sample, ChangeOptions::None, ChangeSource::Setter);
    issue.m_peak_value.set(peak_value, ChangeOptions::None, ChangeSource::Setter);
    issue.m_weight.set(weight, ChangeOptions::None, ChangeSource::Setter);
    return issue;
}

// A track of the current side: title, length and, when given, the level of
// each of its samples (both channels alike); without a level function the
// track has no audio in memory.
struct KvSideTrack
{
    juce::String title;
    int samples;
    std::function<float(int)> level;
};

// Edits the current side of the running project under the write lock:
// the lambda gets the side and the project settings.
inline void editProject(const std::function<void(KV::Data::KvSide&, KV::Data::KvProjectSettings&)>& edit)
{
    // The message thread never waits for the lock: it tries until it gets it.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    const bool locked =
        pumpMessageLoopUntil([&lock] { return lock.tryLock(KV::ProjectHandling::AccessType::Write); });
    EXPECT_TRUE(locked) << "the project data stayed locked";
    if (!locked)
        return;
    const auto access = lock.getAccess();
    edit(access.getCurrentSide(), access.getProjectSettings());
}

// Makes the current side: its tracks (or, without tracks, a bare length) and
// its issues; sets the project rate and the track-data flag.
inline void buildSide(int bare_length, const std::vector<KvSideTrack>& tracks,
                      const std::vector<KV::Data::KvIssue>& issues = {}, double sample_rate = 48000.0)
{
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
    editProject(
        [&](KV::Data::KvSide& side, KV::Data::KvProjectSettings&)
        {
            while (side.getTrackCount() > 0)
                side.removeTrack(side.getTrackCount() - 1, false);
            for (auto& [parameter, list] : side.getIssueContainerRef().getIssuesRef())
                list.clear();
            side.getMetadataRef().m_audio_sample_count.set(tracks.empty() ? bare_length : 0, ChangeOptions::None,
                                                           ChangeSource::Setter);
            for (const auto& track : tracks)
            {
                auto& added = side.addTrack(KV::Data::KvTrack(juce::String(), track.title, 0, track.samples));
                if (track.level)
                {
                    auto& audio = added.getAudioBufferRef();
                    audio.setSize(2, track.samples);
                    for (int i = 0; i < track.samples; ++i)
                    {
                        const float value = track.level(i);
                        audio.setSample(0, i, value);
                        audio.setSample(1, i, value);
                    }
                }
            }
            for (const auto& issue : issues)
                side.getIssueContainerRef().getIssuesRef()[issue.m_parameter.get()].push_back(issue);
        });
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    if (tracks.empty() && bare_length < 1)
        state->removeFlag(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
    else
        state->addFlag(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
}
} // namespace KV::Test
