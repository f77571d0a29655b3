#pragma once

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Components/ProjectHandling/KvProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvComponentId.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "KvPresetHandlerTestDouble.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Infrastructure/StateMachine/KvHighestProcessedEvent.h"
#include "Support/KvMessageThreadLock.h"
#include "Support/KvTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cmath>
#include <mutex>
#include <vector>

namespace KV::Test
{
using EventId = StateMachineClient::EventId;
using KV::ProjectHandling::ProjectStateFlags;

// Every state-machine event posted, in the order the message loop delivers them.
class KvPostedEventsRecorder : public KV::Messaging::KvMessageListener<KvPostedEventsRecorder>
{
public:
    KvPostedEventsRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPostedEventsRecorder::onEvent);
    }
    ~KvPostedEventsRecorder() override { stopListening(); }

    void onEvent(const KV::StateMachine::KvPoster::StateMachineEventMessage& message)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(StateMachineClient::getEventIdOf(message.getPayload().getEvent()));
    }
    std::vector<EventId> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<EventId> m_events;
};

// The application as far as project handling reaches, headless: a fresh home
// folder, messaging, configuration, texts, change notification, the thread
// pool, the state machine, the project state, a presets service that applies
// default settings, and the real project handler bound to the machine. The
// test's thread is the message thread.
class KvProjectHandlingTestEnvironment
{
public:
    static constexpr double sample_rate = 44100.0;

    KvProjectHandlingTestEnvironment()
    {
        // Errors and flag announcements have no window to go to here.
        KV::Messaging::KvMessageHandler::setFlags(1);
        KV::StateMachine::KvPoster::m_last_async_event_sent_id = -1;
        KV::StateMachine::KvPoster::m_last_sync_event_sent_id = -1;
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        m_dispatcher.create();
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
        m_pool.create();
        m_machine.create();
        m_project_state.create();
        m_project_handler.create();
        machine().addTestingListener(&m_processed);
        machine().initialise();
        auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
        m_ready = pumpMessageLoopUntil([pool] { return !pool->hasJobGroup(KV::ThreadPool::KvJobGroupId::StandAlone); });
    }

    ~KvProjectHandlingTestEnvironment()
    {
        waitUntilIdle();
        // The flag tasks of new projects run while the project state exists.
        pumpMessageLoopFor(std::chrono::milliseconds(20));
        machine().removeTestingListener(&m_processed);
        m_machine.destroy();
        m_project_handler.destroy();
        m_project_state.destroy();
        m_pool.destroy();
        KV::ErrorHandling::KvErrorHandler::clearErrors(KV_SOURCE_LOCATION,
                                                        KV::ErrorHandling::KvErrorHandler::ClearingStrategy::All,
                                                        KV::ErrorHandling::KvError());
        m_dispatcher.destroy();
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        KV::Messaging::KvMessageHandler::setFlags(0);
        juce::File::getSpecialLocation(juce::File::tempDirectory).setAsCurrentWorkingDirectory();
    }

    KvProjectHandlingTestEnvironment(const KvProjectHandlingTestEnvironment&) = delete;
    KvProjectHandlingTestEnvironment& operator=(const KvProjectHandlingTestEnvironment&) = delete;

    bool isReady() const { return m_ready; }

    KV::StateMachine::KvStateMachine& machine()
    {
        return *dynamic_cast<KV::StateMachine::KvStateMachine*>(
            InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>());
    }
    KV::ProjectHandling::KvProjectHandler& handler()
    {
        return *dynamic_cast<KV::ProjectHandling::KvProjectHandler*>(
            InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>());
    }
    KV::ProjectHandling::KvProjectState& state()
    {
        return *dynamic_cast<KV::ProjectHandling::KvProjectState*>(
            InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>());
    }
    KvPresetHandlerTestDouble& presets() { return m_presets; }
    KvPostedEventsRecorder& events() { return m_events; }
    const juce::File& home() const { return m_home.home(); }

    // The first project, made as start-up makes it: on the message thread,
    // under a write lock taken without waiting.
    bool startFirstProject()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
            return false;
        handler().projectNew();
        return true;
    }

    // Posts an event the test keeps hold of (to see its promise later).
    void post(const StateMachineClient::EventPtr& event)
    {
        KV::StateMachine::KvPoster::m_last_async_event_sent_id =
            KV::Messaging::KvMessageHandler::postMessageAsync(new KV::StateMachine::KvPoster::StateMachineEventMessage(event));
    }

    // Delivers the event to the state machine now, on this thread, without
    // running the message loop.
    void postSync(const StateMachineClient::EventPtr& event)
    {
        auto message = std::make_unique<KV::StateMachine::KvPoster::StateMachineEventMessage>(event);
        KV::StateMachine::KvPoster::m_last_sync_event_sent_id =
            KV::Messaging::KvMessageHandler::postMessageSync(message.get());
    }

    // Every event posted so far, and those the actions posted in turn, has
    // been processed; the machine is back in DiscLayout with nothing pending.
    bool waitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        return pumpMessageLoopUntil([this] { return m_processed.isIdle(machine()); }, timeout);
    }

    int highestProcessed() const { return m_processed.highest(); }

    // Posts the event and waits until the machine is idle again.
    bool run(const StateMachineClient::EventPtr& event, std::chrono::milliseconds timeout = std::chrono::seconds(180))
    {
        post(event);
        return waitUntilIdle(timeout);
    }

    // A stereo 16-bit WAV outside the project, in the home folder: quiet tones
    // of the frequency (left) and one and a half times it (right).
    juce::File writeInput(const juce::String& name, int samples, double frequency)
    {
        const juce::File file = home().getChildFile(name);
        juce::AudioBuffer<float> audio(2, samples);
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / sample_rate;
            audio.setSample(0, i, static_cast<float>(0.05 * std::sin(2.0 * M_PI * frequency * t)));
            audio.setSample(1, i, static_cast<float>(0.05 * std::sin(2.0 * M_PI * 1.5 * frequency * t)));
        }
        juce::WavAudioFormat wav;
        if (!writeAudioWithJuce(wav, file, audio, sample_rate, 16))
            return {};
        return file;
    }

    // A stereo 16-bit WAV of a quiet tone, `samples` long, in the working
    // directory, copied in as adding a track copies its file.
    juce::File writeMasterFile(const juce::String& name, int samples)
    {
        const juce::File file = home().getChildFile("sources").getChildFile(name + ".wav");
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> audio(2, samples);
        for (int i = 0; i < samples; ++i)
        {
            const float value = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 441.0 * i / sample_rate));
            audio.setSample(0, i, value);
            audio.setSample(1, i, -value);
        }
        juce::WavAudioFormat wav;
        if (!writeAudioWithJuce(wav, file, audio, sample_rate, 16))
            return {};
        handler().addFileForTesting(file, name);
        return handler().getWorkingDirectory().getChildFile(name);
    }

    // Kelvane forgets that it wrote the master file, which stays byte for byte.
    void forgetMasterFile(const juce::String& name)
    {
        const juce::File file = handler().getWorkingDirectory().getChildFile(name);
        juce::MemoryBlock bytes;
        EXPECT_TRUE(file.loadFileAsData(bytes));
        handler().deleteFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    }

    // Adds a track of a master file written for it to the side (under the write lock).
    void addTrack(int side, const juce::String& master, const juce::String& title, int samples)
    {
        writeMasterFile(master, samples);
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Write, KV_SOURCE_LOCATION);
        auto& project = lock.getAccess().getProjectData();
        while (project.getNumSides() <= side)
            project.addSide();
        KV::Data::KvTrack track(master, title, 0, samples);
        project.getSideRef(side).addTrack(track);
    }

private:
    KvTemporaryHome m_home;
    KvMessagingTestEnvironment m_messaging;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KvScopedTranslationService m_texts;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    KV::Lifecycle::KvComponent_ThreadPool m_pool;
    KV::Lifecycle::KvComponent_StateMachine m_machine;
    KV::Lifecycle::KvInterfaceComponent<KV::Lifecycle::KvComponentId::ProjectState, KV::ProjectHandling::KvIProjectState,
                                        KV::ProjectHandling::KvProjectState>
        m_project_state;
    KvPresetHandlerTestDouble m_presets;
    KV::Lifecycle::KvInterfaceComponent<KV::Lifecycle::KvComponentId::ProjectHandler,
                                        KV::ProjectHandling::KvIProjectHandler, KV::ProjectHandling::KvProjectHandler>
        m_project_handler;
    KvPostedEventsRecorder m_events;
    KvHighestProcessedEvent m_processed;
    bool m_ready = false;
};
} // namespace KV::Test
