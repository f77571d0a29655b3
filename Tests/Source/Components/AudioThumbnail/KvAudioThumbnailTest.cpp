#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolThread.h"
#include "Source/Components/AudioThumbnail/KvAudioThumbnailTestSupport.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace KV::Waveform;
using KV::Test::KvRecordingThumbnail;
using KV::Test::KvThumbnailBlock;
using KV::ThreadPool::KvJobControlObject;
using KV::ThreadPool::KvJobGroupId;

namespace
{
constexpr auto thumbnail_wait_limit = std::chrono::seconds(30);

// The pool as the components set it up, on the messaging of the fixture.
class PoolEnvironment
{
public:
    PoolEnvironment()
    {
        m_pool = std::make_unique<KV::ThreadPool::KvThreadPool>(2);
        m_thread = std::make_unique<KV::ThreadPool::KvThreadPoolThread>(m_pool.get());
        m_thread->startThread();
        InterfaceManager().setInterface<KV::ThreadPool::KvIThreadPool>(m_pool.get());
        InterfaceManager().setInterface<KV::ThreadPool::KvIThreadPoolMessageThread>(m_thread.get());
    }
    ~PoolEnvironment()
    {
        m_pool->cancelAllAndWaitForFinishedJobs();
        m_thread->stopThreadAndWait();
        InterfaceManager().removeInterface<KV::ThreadPool::KvIThreadPoolMessageThread>();
        m_thread.reset();
        InterfaceManager().removeInterface<KV::ThreadPool::KvIThreadPool>();
        m_pool.reset();
        KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(10));
    }
    KV::ThreadPool::KvThreadPool& pool() { return *m_pool; }

private:
    // Receives the pool's job and group end messages, as the application does.
    KV::Test::KvPoolMessagesRecorder m_recorder;
    KV::Test::KvFakeShutdownSynchronizerRegistration m_synchronizer;
    std::unique_ptr<KV::ThreadPool::KvThreadPool> m_pool;
    std::unique_ptr<KV::ThreadPool::KvThreadPoolThread> m_thread;
};

// Takes the announcement of the project rate, so it reaches a receiver.
class SampleRateListener : public KV::Messaging::KvMessageListener<SampleRateListener>
{
public:
    using Message =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged, KV::Messaging::KvMessageEmptyPayload>;
    SampleRateListener() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &SampleRateListener::changed); }
    ~SampleRateListener() override { stopListening(); }
    void changed(const Message&) { m_received = true; }
    std::atomic<bool> m_received{false};
};

void setGain(KV::Data::KvAudioEffectsContainer& effects, double decibels)
{
    auto gain = effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(gain->AudioGain.set(units::KV::level::pseudo_dB_t(decibels),
                                    Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter));
}

// Holds the project-data write lock on a thread of its own, as an edit does,
// until it is destroyed.
class ProjectWriter
{
public:
    ~ProjectWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_condition.notify_all();
    }

    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, thumbnail_wait_limit, [this] { return m_held; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_held = false;
    bool m_release = false;
    KV::Test::KvBoundedThread m_thread{[this]
                                       {
                                           KV::ProjectHandling::KvProjectDataLock project(
                                               KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
                                           std::unique_lock lock(m_mutex);
                                           m_held = true;
                                           m_condition.notify_all();
                                           m_condition.wait_for(lock, thumbnail_wait_limit, [this] { return m_release; });
                                       }};
};

class KvAudioThumbnailTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    void SetUp() override
    {
        KV::Test::KvProjectDataTestFixture::SetUp();
        SampleRateListener listener;
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return listener.m_received.load(); }, thumbnail_wait_limit));
    }

    // Read access as the waveform section has it: under the read lock, held
    // by the test's thread (the message thread) while the jobs run.
    KV::ProjectHandling::KvProjectDataAccess access()
    {
        if (!m_read_lock)
        {
            m_read_lock = std::make_unique<KV::ProjectHandling::KvProjectDataLock>(
                KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
            EXPECT_TRUE(m_read_lock->tryLock(KV::ProjectHandling::AccessType::Read));
        }
        return m_read_lock->getAccess();
    }
    void TearDown() override
    {
        m_read_lock.reset();
        KV::Test::KvProjectDataTestFixture::TearDown();
    }

    KvAudioThumbnailPool::Creator recordingCreator(KvRecordingThumbnail::Gate gated)
    {
        return [this, gated](std::int32_t samples_per_thumbnail_sample) {
            auto thumbnail = std::make_shared<KvRecordingThumbnail>(samples_per_thumbnail_sample, m_formats,
                                                                    m_cache, gated);
            m_made.push_back(thumbnail);
            return thumbnail;
        };
    }

    // Job data for the first side, as a job start makes it.
    KvAudioThumbnailJobData jobData(const std::shared_ptr<juce::AudioThumbnail>& thumbnail, KvAudioThumbnailType type,
                                    int samples_per_thumbnail_sample)
    {
        auto& side = m_handler.getProjectData().getSideRef(0);
        return KvAudioThumbnailJobData{thumbnail, type, KV::ThreadPool::KvJobId(),
                                       side.getMetadataRefConst().m_audio_sample_count.get(), 2048, 0, 0, side,
                                       [] {}, samples_per_thumbnail_sample};
    }

    juce::AudioFormatManager m_formats;
    juce::AudioThumbnailCache m_cache{4};
    std::vector<std::shared_ptr<KvRecordingThumbnail>> m_made;
    std::unique_ptr<KV::ProjectHandling::KvProjectDataLock> m_read_lock;
};

// The blocks of a side's tracks at one source sample per thumbnail sample:
// 2048 at a time per track, the rest as one block, positions running on
// across tracks.
TEST_F(KvAudioThumbnailTest, MasterBlocksFollowTheTracks)
{
    struct Case
    {
        std::vector<int> tracks;
        std::vector<KvThumbnailBlock> blocks;
    };
    const std::vector<Case> cases{
        {{2048}, {{0, 2048}}},
        {{4096}, {{0, 2048}, {2048, 2048}}},
        {{4097}, {{0, 2048}, {2048, 2048}, {4096, 1}}},
        {{100}, {{0, 100}}},
        {{4097, 100}, {{0, 2048}, {2048, 2048}, {4096, 1}, {4097, 100}}},
        {{}, {}},
    };
    KvAudioThumbnail thumbnails;
    for (const auto& c : cases)
    {
        buildProject({c.tracks});
        auto thumbnail = std::make_shared<KvRecordingThumbnail>(1, m_formats, m_cache, KvRecordingThumbnail::Gate::None);
        auto data = jobData(thumbnail, KvAudioThumbnailType::DetailedMaster, 1);
        KvJobControlObject control(nullptr, data.job_id, KvJobGroupId::MasterThumbnailGeneration);
        EXPECT_TRUE(thumbnails.createMasterThumbnail(data, control));
        EXPECT_EQ(thumbnail->blocks(), c.blocks) << "tracks: " << c.tracks.size();
    }
}

// With 44 source samples per thumbnail sample every hand-over starts on a
// thumbnail sample, so no block overwrites what the one before added.
TEST_F(KvAudioThumbnailTest, MasterBlocksStartOnThumbnailSamples)
{
    const int step = 44;
    buildProject({{3000, 2501}});
    KvAudioThumbnail thumbnails;
    auto thumbnail = std::make_shared<KvRecordingThumbnail>(step, m_formats, m_cache, KvRecordingThumbnail::Gate::None);
    auto data = jobData(thumbnail, KvAudioThumbnailType::Master, step);
    KvJobControlObject control(nullptr, data.job_id, KvJobGroupId::MasterThumbnailGeneration);
    ASSERT_TRUE(thumbnails.createMasterThumbnail(data, control));

    std::int64_t expected_start = 0;
    for (const auto& block : thumbnail->blocks())
    {
        EXPECT_EQ(block.start, expected_start);
        EXPECT_EQ(block.start % step, 0);
        expected_start += block.count;
    }
    EXPECT_EQ(expected_start, 5501);
}

TEST_F(KvAudioThumbnailTest, CancelStopsAfterTheCurrentBlock)
{
    buildProject({{8192, 4096}});
    KvAudioThumbnail thumbnails;
    auto thumbnail = std::make_shared<KvRecordingThumbnail>(1, m_formats, m_cache, KvRecordingThumbnail::Gate::None);
    auto data = jobData(thumbnail, KvAudioThumbnailType::DetailedMaster, 1);
    KvJobControlObject control(nullptr, data.job_id, KvJobGroupId::MasterThumbnailGeneration);
    control.m_cancelled = true;
    EXPECT_FALSE(thumbnails.createMasterThumbnail(data, control));
    EXPECT_EQ(thumbnail->blocks(), (std::vector<KvThumbnailBlock>{{0, 2048}}));
}

// The effect records a master job builds its chains from are written under
// the project-data lock (a gain edit): while a writer holds it the job reads
// nothing, ends without a block when cancelled, and runs through once the
// writer is done.
TEST_F(KvAudioThumbnailTest, AMasterJobReadsTheEffectsOnlyWhileNoWriterHoldsTheProject)
{
    buildProject({{4096}});
    KvAudioThumbnail thumbnails;
    {
        auto thumbnail = std::make_shared<KvRecordingThumbnail>(1, m_formats, m_cache, KvRecordingThumbnail::Gate::None);
        auto data = jobData(thumbnail, KvAudioThumbnailType::DetailedMaster, 1);
        KvJobControlObject control(nullptr, data.job_id, KvJobGroupId::MasterThumbnailGeneration);
        control.m_cancelled = true;
        ProjectWriter writer;
        ASSERT_TRUE(writer.waitUntilHeld());
        EXPECT_FALSE(thumbnails.createMasterThumbnail(data, control));
        EXPECT_TRUE(thumbnail->blocks().empty());
    }

    auto thumbnail = std::make_shared<KvRecordingThumbnail>(1, m_formats, m_cache, KvRecordingThumbnail::Gate::None);
    auto data = jobData(thumbnail, KvAudioThumbnailType::DetailedMaster, 1);
    KvJobControlObject control(nullptr, data.job_id, KvJobGroupId::MasterThumbnailGeneration);
    std::atomic<bool> finished{false};
    {
        auto writer = std::make_unique<ProjectWriter>();
        ASSERT_TRUE(writer->waitUntilHeld());
        KV::Test::KvBoundedThread job([&] { finished = thumbnails.createMasterThumbnail(data, control); });
        writer.reset();
        ASSERT_TRUE(job.waitFor(thumbnail_wait_limit));
    }
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(thumbnail->blocks(), (std::vector<KvThumbnailBlock>{{0, 2048}, {2048, 2048}}));
}

// The plain master overview holds, per thumbnail sample, the extremes of the
// tracks' audio through the side's gain and then the track's own gain.
TEST_F(KvAudioThumbnailTest, GeneratedMasterOverviewMatchesTheAudio)
{
    PoolEnvironment pool;
    const std::vector<int> lengths{3000, 2501};
    auto& project = buildProject({lengths});
    auto& side = project.getSideRef(0);
    setGain(side.getEffectsContainerRef(), -6.0);
    setGain(side.getTrackRef(1).getEffectsContainerRef(), 3.0);
    const double track_gain[] = {std::pow(10.0, -6.0 / 20.0), std::pow(10.0, -3.0 / 20.0)};

    // Independent reference: every sample of every track, one after the other.
    std::vector<double> reference[2];
    for (int channel = 0; channel < 2; ++channel)
        for (int t = 0; t < 2; ++t)
        {
            const auto& audio = side.getTrackRefConst(t).getAudioBufferRefConst();
            for (int i = 0; i < lengths[static_cast<std::size_t>(t)]; ++i)
                reference[channel].push_back(audio.getSample(channel, i) * track_gain[t]);
        }

    KvAudioThumbnail thumbnails;
    thumbnails.clearAllThumbnails();
    ASSERT_EQ(thumbnails.getSamplesPerMillisecond(), 44);
    std::atomic<int> finished{0};
    std::shared_ptr<juce::AudioThumbnail> overview = thumbnails.getThumbnail(access(), KvAudioThumbnailType::Master);
    // The first functor starts the next job: no lock is held while it runs.
    thumbnails.generateAsync(access(), KvAudioThumbnailType::Master, [&] {
        ++finished;
        thumbnails.generateAsync(access(), KvAudioThumbnailType::DetailedMaster, [&] { ++finished; });
    });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == 2; }, thumbnail_wait_limit));
    EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);

    const int step = 44;
    const auto total = static_cast<int>(reference[0].size());
    EXPECT_GE(overview->getNumSamplesFinished(), total);
    EXPECT_LT(overview->getNumSamplesFinished(), total + step);
    const auto quantised = [](double v) { return static_cast<float>(std::lround(v * 127.0)) / 128.0f; };
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k * step < total; ++k)
        {
            const auto first = reference[channel].begin() + k * step;
            const auto last = reference[channel].begin() + std::min(total, (k + 1) * step);
            const auto [low, high] = std::minmax_element(first, last);
            float min_value = 0, max_value = 0;
            const double time = (k * step + 0.5) / sample_rate;
            overview->getApproximateMinMax(time, time, channel, min_value, max_value);
            ASSERT_NEAR(min_value, quantised(*low), 1.01 / 128.0) << "channel " << channel << " sample " << k;
            ASSERT_NEAR(max_value, quantised(*high), 1.01 / 128.0) << "channel " << channel << " sample " << k;
        }

    // An overview with data is not computed again.
    bool called = false;
    thumbnails.generateAsync(access(), KvAudioThumbnailType::Master, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);
}

// Each side keeps its overviews: asked for again after another side was
// current, an overview made whole starts no job and is the same one; once
// its kind is cleared, or its side's data left memory, it is made anew.
TEST_F(KvAudioThumbnailTest, OverviewsAreKeptWithTheirSide)
{
    PoolEnvironment pool;
    auto& project = buildProject({{3000}, {2000}});
    KvAudioThumbnail thumbnails(recordingCreator(KvRecordingThumbnail::Gate::None));
    thumbnails.clearAllThumbnails();
    std::atomic<int> finished{0};
    int asked = 0;
    // Makes the side current and asks for both master overviews; the
    // thumbnails made so far once every functor came.
    const auto show = [&](int side) {
        m_handler.setCurrentSideIndex(side);
        for (const auto type : {KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster})
        {
            ++asked;
            thumbnails.generateAsync(access(), type, [&] { ++finished; });
        }
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == asked; }, thumbnail_wait_limit));
        return m_made.size();
    };
    struct Step
    {
        const char* what;
        std::function<void()> before;
        int side;
        std::size_t made;
    };
    const std::vector<Step> steps{
        {"side A first", [] {}, 0, 2},
        {"side B first", [] {}, 1, 4},
        {"side A again", [] {}, 0, 4},
        {"side B again", [] {}, 1, 4},
        {"the detailed kind cleared", [&] { thumbnails.clearThumbnail(KvAudioThumbnailType::DetailedMaster); }, 0, 5},
        {"side A's data out of memory and back",
         [&] {
             m_read_lock.reset();
             project.releaseSides({0}, m_handler.getSideDataFolder());
             EXPECT_EQ(project.getSideRefConst(0).getOverviews().getMemorySize(), 0);
             KV::Test::KvBoundedThread back([&] { static_cast<void>(project.getSideRefConst(0).bringDataBack()); });
             EXPECT_TRUE(back.waitFor(thumbnail_wait_limit));
         },
         0, 7},
        {"side B after all that", [] {}, 1, 8},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.before();
        EXPECT_EQ(show(step.side), step.made);
        EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);
        for (const auto type : {KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster})
        {
            const auto kept = thumbnails.getThumbnail(access(), type);
            // Whole, of the side's own length (the plain kind up to its next millisecond, 44 samples).
            const int length = step.side == 0 ? 3000 : 2000;
            EXPECT_TRUE(kept->isFullyLoaded()) << KV::Enum::name(type);
            EXPECT_GE(kept->getNumSamplesFinished(), length) << KV::Enum::name(type);
            EXPECT_LT(kept->getNumSamplesFinished(), length + (type == KvAudioThumbnailType::Master ? 44 : 1))
                << KV::Enum::name(type);
        }
    }
}

// The project rate set anew (a project of another rate) makes every kept
// overview stale, whether or not a kind was cleared since: a plain overview
// made next reduces a millisecond of the new rate, 48 samples at 48 kHz in
// place of 44 at 44.1 kHz.
TEST_F(KvAudioThumbnailTest, OverviewsFollowTheProjectRate)
{
    PoolEnvironment pool;
    buildProject({{4800}});
    KvAudioThumbnail thumbnails(recordingCreator(KvRecordingThumbnail::Gate::None));
    thumbnails.clearAllThumbnails();
    std::atomic<int> finished{0};
    thumbnails.generateAsync(access(), KvAudioThumbnailType::Master, [&] { ++finished; });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == 1; }, thumbnail_wait_limit));
    const auto at_44 = thumbnails.getThumbnail(access(), KvAudioThumbnailType::Master);
    ASSERT_EQ(thumbnails.getSamplesPerThumbnailSample(KvAudioThumbnailType::Master), 44);

    SampleRateListener listener;
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return listener.m_received.load(); }, thumbnail_wait_limit));
    EXPECT_EQ(thumbnails.getSamplesPerThumbnailSample(KvAudioThumbnailType::Master), 48);
    thumbnails.generateAsync(access(), KvAudioThumbnailType::Master, [&] { ++finished; });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == 2; }, thumbnail_wait_limit));
    const auto at_48 = thumbnails.getThumbnail(access(), KvAudioThumbnailType::Master);
    EXPECT_TRUE(at_48 != at_44) << "the overview made at 44.1 kHz was kept";
    EXPECT_GE(at_48->getNumSamplesFinished(), 4800);
    EXPECT_LT(at_48->getNumSamplesFinished(), 4800 + 48);
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate));
}

TEST_F(KvAudioThumbnailTest, UnknownTypeIsRefused)
{
    buildProject({{100}});
    KvAudioThumbnail thumbnails;
    thumbnails.clearAllThumbnails();
    bool called = false;
    EXPECT_THROW(thumbnails.generateAsync(access(), static_cast<KvAudioThumbnailType>(4), [&] { called = true; }),
                 KV::ErrorHandling::KvError);
    EXPECT_FALSE(called);
    EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);
    const auto record =
        KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, KV::ErrorHandling::ErrorCode::Internal::UndefinedEntity);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getAdditionalText(), "Unknown KvAudioThumbnailTyper");
}

// While a job fills a thumbnail, a second request for it does not start
// another job; after the pools are cleared a new, empty thumbnail is handed
// out while the job still finishes into the old one and calls its functor.
TEST_F(KvAudioThumbnailTest, RunningJobKeepsItsThumbnail)
{
    PoolEnvironment pool;
    buildProject({{5000, 3000}});
    KvAudioThumbnail thumbnails(recordingCreator(KvRecordingThumbnail::Gate::UntilOpened));
    thumbnails.clearAllThumbnails();
    std::atomic<int> finished{0};
    thumbnails.generateAsync(access(), KvAudioThumbnailType::DetailedMaster, [&] { ++finished; });
    ASSERT_EQ(m_made.size(), 1u);
    auto& running = *m_made[0];
    ASSERT_TRUE(running.waitEntered());

    bool called_at_once = false;
    thumbnails.generateAsync(access(), KvAudioThumbnailType::DetailedMaster, [&] { called_at_once = true; });
    EXPECT_TRUE(called_at_once);
    EXPECT_EQ(thumbnails.getPendingJobCount(), 1u);

    thumbnails.clearAllThumbnails();
    const auto fresh = thumbnails.getThumbnail(access(), KvAudioThumbnailType::DetailedMaster);
    EXPECT_NE(fresh.get(), &running);
    EXPECT_EQ(fresh->getNumSamplesFinished(), 0);

    running.open();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == 1; }, thumbnail_wait_limit));
    EXPECT_FALSE(running.gateTimedOut());
    EXPECT_EQ(running.getNumSamplesFinished(), 8000);
    EXPECT_EQ(fresh->getNumSamplesFinished(), 0);
    EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);
}

// A running job stopped through its group ends after the block in progress;
// the functor still comes, on the message thread.
TEST_F(KvAudioThumbnailTest, StoppingTheGroupEndsARunningJob)
{
    PoolEnvironment pool;
    buildProject({{8192, 4096}});
    KvAudioThumbnail thumbnails(recordingCreator(KvRecordingThumbnail::Gate::UntilCancelled));
    thumbnails.clearAllThumbnails();
    std::atomic<int> finished{0};
    thumbnails.generateAsync(access(), KvAudioThumbnailType::DetailedMaster, [&] { ++finished; });
    ASSERT_EQ(m_made.size(), 1u);
    ASSERT_TRUE(m_made[0]->waitEntered());

    KV::ThreadPool::stopAllJobsOfGroup(KvJobGroupId::MasterThumbnailGeneration, KV_SOURCE_LOCATION);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == 1; }, thumbnail_wait_limit));
    EXPECT_FALSE(m_made[0]->gateTimedOut());
    EXPECT_EQ(m_made[0]->blocks(), (std::vector<KvThumbnailBlock>{{0, 2048}}));
    EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);
}

// Destroying the object while its job runs stops the job and returns only
// once the job has left it; the functor of the dropped job never runs.
TEST_F(KvAudioThumbnailTest, DestroyWhileAJobRuns)
{
    PoolEnvironment pool;
    buildProject({{8192, 4096}});
    auto thumbnails = std::make_unique<KvAudioThumbnail>(recordingCreator(KvRecordingThumbnail::Gate::UntilCancelled));
    thumbnails->clearAllThumbnails();
    std::atomic<int> finished{0};
    thumbnails->generateAsync(access(), KvAudioThumbnailType::DetailedMaster, [&] { ++finished; });
    thumbnails->generateAsync(access(), KvAudioThumbnailType::Master, [&] { ++finished; });
    ASSERT_TRUE(m_made[0]->waitEntered());

    thumbnails.reset();
    EXPECT_FALSE(m_made[0]->gateTimedOut());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !pool.pool().hasJobGroup(KvJobGroupId::MasterThumbnailGeneration); },
                                               thumbnail_wait_limit));
    EXPECT_EQ(finished.load(), 0);
    EXPECT_EQ(m_made[0]->blocks(), (std::vector<KvThumbnailBlock>{{0, 2048}}));
}

// A job the pool refuses (its group is being stopped) still ends: the entry
// goes and the functor runs.
TEST_F(KvAudioThumbnailTest, RefusedJobStillCallsItsFunctor)
{
    PoolEnvironment pool;
    buildProject({{4096}});
    KvAudioThumbnail thumbnails;
    thumbnails.clearAllThumbnails();
    pool.pool().inhibitJobGroupStart({KvJobGroupId::MasterThumbnailGeneration}, true);
    std::atomic<int> finished{0};
    thumbnails.generateAsync(access(), KvAudioThumbnailType::Master, [&] { ++finished; });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return finished.load() == 1; }, thumbnail_wait_limit));
    EXPECT_EQ(thumbnails.getPendingJobCount(), 0u);
    pool.pool().uninhibitJobGroupStart({KvJobGroupId::MasterThumbnailGeneration}, true);
}
} // namespace
