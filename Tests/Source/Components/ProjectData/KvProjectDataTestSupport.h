#pragma once

#include "Source/Components/ProjectData/Typewrapper/KvInhibitionReset.h"
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace KV::Test
{
// Titles of the side's tracks in order, joined: "ABCD".
inline std::string titles(const KV::Data::KvSide& side)
{
    std::string text;
    for (const auto& track : side.getTracksRefConst())
        text += track.getTrackTitle().toStdString();
    return text;
}

inline int sampleCount(const KV::Data::KvSide& side)
{
    return side.getMetadataRefConst().m_audio_sample_count.get();
}

// Counts the ProjectMetadataChanged messages delivered while it lives.
class KvMetadataMessageCounter : public KV::Messaging::KvMessageListener<KvMetadataMessageCounter>
{
public:
    using Message =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;

    KvMetadataMessageCounter()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvMetadataMessageCounter::onChanged);
    }
    ~KvMetadataMessageCounter() override { stopListening(); }
    int count() const { return m_count.load(); }

private:
    void onChanged(const Message&) { ++m_count; }
    std::atomic<int> m_count{0};
};

// A project as the application holds it: message and error handler, change
// dispatcher, the configuration items, translation service, and a project handler (m_handler) with a
// scratch working folder and its own project, project and application
// settings; no window, so its broadcasts may go unreceived.
//
//   buildProject({{1000, 500}, {800}});            // side A: two tracks, side B: one
//   auto& side = m_handler.getProjectData().getSideRef(0);
//   side.getTrackRef(0).getAudioBufferRef();       // the generated audio
class KvProjectDataTestFixture : public ::testing::Test
{
protected:
    // The change dispatcher with an empty item-group tree, made before the
    // records of the fixture and gone after them.
    class DispatcherScope
    {
    public:
        DispatcherScope()
        {
            KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
            m_component.create();
        }
        ~DispatcherScope()
        {
            m_component.destroy();
            KV::Test::endApplicationWideInhibitions();
            KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        }
        DispatcherScope(const DispatcherScope&) = delete;
        DispatcherScope& operator=(const DispatcherScope&) = delete;

    private:
        KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_component;
    };

    static constexpr int sample_rate = 44100;

    // Sample i of channel c of generated master file `seed`: a 16-bit value,
    // so the written file reads back exactly.
    static float generatedSample(int seed, int channel, int i)
    {
        const double phase = 0.003 * (i + 1) * (channel + 1) + 0.1 * seed;
        return static_cast<float>(std::round(0.5 * std::sin(phase) * 32767.0) / 32768.0);
    }

    // Writes a stereo 16-bit WAV of `length` generated samples into the
    // working folder, unless a file of that name exists.
    void writeMasterFile(const juce::String& name, int length)
    {
        const juce::File file = m_handler.getFile(name);
        if (file.existsAsFile())
            return;
        juce::AudioBuffer<float> audio(2, length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                audio.setSample(channel, i, generatedSample(m_next_seed, channel, i));
        ++m_next_seed;
        juce::WavAudioFormat wav;
        ASSERT_TRUE(writeAudioWithJuce(wav, file, audio, sample_rate, 16)) << name;
    }

    // A track of `sample_count` samples from `start` of its master file (a
    // new generated file of start + sample_count samples unless `master`
    // names an existing one), with its audio read.
    KV::Data::KvTrack makeTrack(int sample_count, juce::String title = {}, juce::String master = {}, int start = 0)
    {
        if (master.isEmpty())
            master = juce::Uuid().toString();
        if (title.isEmpty())
            title = "Track " + juce::String(++m_track_number);
        writeMasterFile(master, start + sample_count);
        KV::Data::KvTrack track(master, title, start, sample_count);
        track.readMasterFile();
        return track;
    }

    // The handler's project with one side per entry (at most the side limit)
    // and one track of each given length per side, each with its own master
    // file.
    KV::Data::KvProjectData& buildProject(const std::vector<std::vector<int>>& track_lengths_per_side)
    {
        auto& project = m_handler.getProjectData();
        project.reset();
        for (std::size_t side_index = 0; side_index < track_lengths_per_side.size(); ++side_index)
        {
            auto& side = side_index == 0 ? project.getSideRef(0) : project.addSide();
            for (const int length : track_lengths_per_side[side_index])
                side.addTrack(makeTrack(length));
        }
        return project;
    }

    // Without the window and the audio services their broadcasts (sample
    // rate, settings, state flags) have no receiver.
    KvMessagingTestEnvironment m_messaging{KvMessagingTestEnvironment::Receivers::Optional};
    DispatcherScope m_dispatcher;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KvScopedTranslationService m_translation;
    KvScratchFolder m_scratch;
    KvTestProjectHandler m_handler{m_scratch.folder()};

private:
    int m_next_seed = 0;
    int m_track_number = 0;
};
} // namespace KV::Test
