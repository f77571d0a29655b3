#pragma once

#include "Components/AudioThumbnail/KvAudioThumbnailJobData.h"
#include "Components/AudioThumbnail/KvAudioThumbnailPool.h"
#include "Components/AudioThumbnail/KvAudioThumbnailType.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Threading/MutexWrapper.h"

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace KV::ProjectHandling
{
class KvProjectDataAccess;
}

namespace KV::Data
{
class KvSide;
}

namespace KV::Waveform
{
// The waveform overviews of the sides: per side a master and a preview
// overview, each plain (one value per millisecond) and detailed (one per
// sample), kept with the side's data. The message thread asks for them;
// thread-pool jobs fill them block by block, so a drawn overview grows while
// its job runs. An overview made whole is made again only once its kind was
// cleared (the data it shows changed) or its side left memory.
class KvAudioThumbnail : public KV::Messaging::KvMessageListener<KvAudioThumbnail>
{
public:
    using MessageJobFinished = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ThreadPoolJobFinished,
                                                        KV::ThreadPool::KvMessagePayloadThreadPoolJobControlObject>;

    // How long the destructor waits for jobs still inside this object.
    static constexpr std::chrono::milliseconds job_exit_timeout{20000};

    KvAudioThumbnail();
    // Thumbnails made by the given creator instead of plain framework ones.
    explicit KvAudioThumbnail(KvAudioThumbnailPool::Creator creator);
    // Stops the thumbnail job groups and waits (bounded) until no job is
    // inside this object any more; functors of unfinished jobs are dropped.
    virtual ~KvAudioThumbnail();

    KvAudioThumbnail(const KvAudioThumbnail&) = delete;
    KvAudioThumbnail& operator=(const KvAudioThumbnail&) = delete;

    // Held by whoever changes the sides, before the project-data write lock:
    // stops the running thumbnail jobs and waits for them, refuses jobs asked
    // for while it lives (their functors still run), and keeps jobs asked for
    // before its release from ever starting on the changed sides.
    [[nodiscard]] static KV::ThreadPool::KvThreadPoolJobLock holdBackJobs(const KvSourceLocationInfo& location);

    // Every side's thumbnails of every kind are stale; the rate per
    // millisecond is taken anew.
    void clearAllThumbnails();
    // Every side's thumbnails of the kind are stale.
    void clearThumbnail(KvAudioThumbnailType type);
    std::shared_ptr<juce::AudioThumbnail> getThumbnail(const KV::ProjectHandling::KvProjectDataAccess& access,
                                                       KvAudioThumbnailType type);
    // Source samples that one sample of a thumbnail of this kind reduces.
    std::int32_t getSamplesPerThumbnailSample(KvAudioThumbnailType type);
    // The caller holds read access to the project data. Whoever changes a
    // side holds the thumbnail groups' job lock meanwhile; a job asked for
    // before that lock was released never reads the side and just ends (its
    // functor is called, the thumbnail stays empty), so the caller asks again.
    void generateAsync(const KV::ProjectHandling::KvProjectDataAccess& access, KvAudioThumbnailType type,
                       KvAudioThumbnailJobFinishFunctor functor);
    // Whether the side keeps every thumbnail it has audio for made whole, so
    // that showing it needs no job. The caller holds read access.
    bool areThumbnailsMade(const KV::Data::KvSide& side);
    // Whether a job is filling this thumbnail.
    bool isBeingMade(const std::shared_ptr<juce::AudioThumbnail>& thumbnail);

    KvAudioThumbnailJobData getJobData(const KV::ThreadPool::KvJobId& job_id);
    bool createMasterThumbnail(KvAudioThumbnailJobData& job_data, KV::ThreadPool::KvJobControlObject& control);
    bool createPreviewThumbnail(KvAudioThumbnailJobData& job_data, KV::ThreadPool::KvJobControlObject& control);
    void checkThumbnailSampleCount(const KvAudioThumbnailJobData& job_data);

    void generateMasterThumbnailJob(KV::ThreadPool::KvJobControlObject& control);
    void generatePreviewThumbnailJob(KV::ThreadPool::KvJobControlObject& control);

    void threadPoolJobFinished(const MessageJobFinished& message);

    std::int32_t getSamplesPerMillisecond() const noexcept { return m_samples_per_millisecond; }
    // Jobs started and not yet reported finished.
    std::size_t getPendingJobCount();

    // Called on the worker as each job starts, before it reads the side: for
    // a test that holds jobs back while it looks at the window.
    static void setJobStartHookForTesting(std::function<void(KvAudioThumbnailType)> hook);

private:
    // Shared with the job functors, which may still be queued in the pool
    // after this object is gone: a job enters only while the owner is set.
    struct Lifetime
    {
        std::mutex mutex;
        std::condition_variable jobs_left;
        KvAudioThumbnail* owner = nullptr;
        int running_jobs = 0;
        std::atomic<bool> stopping{false};
    };
    using JobMember = void (KvAudioThumbnail::*)(KV::ThreadPool::KvJobControlObject&);

    static std::function<void(KV::ThreadPool::KvJobControlObject&)> makeJobFunctor(std::shared_ptr<Lifetime> lifetime,
                                                                                   JobMember member);
    std::function<void(KV::ThreadPool::KvJobControlObject&)> makeRefusedJobCallback() const;
    // What the framework's thumbnails refer to; shared with every thumbnail
    // made, which may outlive this object.
    struct Framework
    {
        juce::AudioFormatManager format_manager;
        juce::AudioThumbnailCache cache{10};
    };

    // Every thumbnail is stale once the project rate changed: a plain one
    // reduces a millisecond of the rate it was made at. True when it had.
    bool followProjectRate();
    // The pool of the kind at the project's rate now.
    KvAudioThumbnailPool& getPool(KvAudioThumbnailType type);
    void startJob(KvAudioThumbnailType type, std::shared_ptr<juce::AudioThumbnail> thumbnail,
                  KvAudioThumbnailJobFinishFunctor functor);
    static void runJobStartHook(KvAudioThumbnailType type);
    // Removes the job's entry and calls its functor after the lock is released.
    // False when there was no entry.
    bool finishJob(const KV::ThreadPool::KvJobId& job_id);
    bool isStopRequested(const KV::ThreadPool::KvJobControlObject& control) const;
    // False (and logged) when the side of the job data may have changed since it was read.
    static bool isSideUnchanged(const KvAudioThumbnailJobData& job_data);

    std::map<KvAudioThumbnailType, KvAudioThumbnailPool> m_thumbnail_pools;
    const std::int32_t m_block_size = 2048;
    std::int32_t m_samples_per_millisecond = 0;
    std::map<KV::ThreadPool::KvJobId, KvAudioThumbnailJobData> m_job_data_map;
    Orlisk::Lib::Threading::MutexWrapper<std::mutex> m_mutex;
    std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>();
    KvAudioThumbnailPool::Creator m_creator;

    static inline std::mutex s_hook_mutex;
    static inline std::function<void(KvAudioThumbnailType)> s_job_start_hook;
};
} // namespace KV::Waveform
