/*
 * Keeps one pool of waveform overviews per type and fills them in thread pool jobs.
 * generateAsync() stores an entry in the job map and posts a job; the job copies its entry,
 * renders the side block by block into the thumbnail and ends. The finished message, or the
 * refusal callback for a job that never ran, then removes the entry and calls the functor. m_mutex
 * guards the map. The shared Lifetime block lets jobs outlast this object, and a changed project
 * rate discards every pool.
 */
#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include "Components/AudioThumbnail/KvAudioThumbnailBlockAligner.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvIThreadPoolMessageThread.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace KV::Waveform
{
using KV::ThreadPool::KvJobControlObject;
using KV::ThreadPool::KvJobGroupId;
using KV::ThreadPool::KvJobId;

namespace
{
// What a thumbnail type means for its job: the label, the group it is held back and stopped with,
// and whether the processed tracks (master) or the preview buffer are drawn.
struct JobKind
{
    const char* name;
    KvJobGroupId group;
    bool master;
};

JobKind getJobKind(KvAudioThumbnailType type)
{
    switch (type)
    {
    case KvAudioThumbnailType::Master:
        return {"Generate Master Thumbnail", KvJobGroupId::MasterThumbnailGeneration, true};
    case KvAudioThumbnailType::DetailedMaster:
        return {"Generate Master Detailed Thumbnail", KvJobGroupId::MasterThumbnailGeneration, true};
    case KvAudioThumbnailType::Preview:
        return {"Generate Preview Thumbnail", KvJobGroupId::PreviewThumbnailGeneration, false};
    case KvAudioThumbnailType::DetailedPreview:
        return {"Generate Preview Detailed Thumbnail", KvJobGroupId::PreviewThumbnailGeneration, false};
    }
    // Reached only by a value outside the enum. generateAsync() recognises it by the StandAlone
    // group.
    return {"", KvJobGroupId::StandAlone, false};
}

bool isThumbnailGroup(KvJobGroupId group)
{
    return group == KvJobGroupId::MasterThumbnailGeneration || group == KvJobGroupId::PreviewThumbnailGeneration;
}

// Copies samples [position, position + count) of the source into the work
// buffer; what the source does not hold (or a source marked clear) is silence.
void fillWorkBuffer(juce::AudioBuffer<float>& work, const juce::AudioBuffer<float>& source, int position, int count)
{
    // With 1000 source samples, position 900 and count 256, 100 samples are copied and 156 are
    // silence. A position beyond the end gives a negative difference, which is clamped to 0.
    const int available = source.hasBeenCleared() ? 0 : std::clamp(source.getNumSamples() - position, 0, count);
    for (int channel = 0; channel < work.getNumChannels(); ++channel)
    {
        // A mono source fills the first channel only; the second is cleared, as the work buffer
        // still holds the previous block.
        if (available > 0 && channel < source.getNumChannels())
            work.copyFrom(channel, 0, source, channel, position, available);
        else
            work.clear(channel, 0, count);
        if (available > 0 && available < count)
            work.clear(channel, available, count - available);
    }
}
} // namespace

KvAudioThumbnail::KvAudioThumbnail()
    : KvAudioThumbnail([framework = std::make_shared<Framework>()](std::int32_t samples_per_thumbnail_sample) {
          // The sides keep their thumbnails beyond this object: each keeps
          // the format manager and cache it refers to.
          return std::shared_ptr<juce::AudioThumbnail>(
              new juce::AudioThumbnail(samples_per_thumbnail_sample, framework->format_manager, framework->cache),
              [framework](juce::AudioThumbnail* thumbnail) { delete thumbnail; });
      })
{
}

KvAudioThumbnail::KvAudioThumbnail(KvAudioThumbnailPool::Creator creator) : m_creator(std::move(creator))
{
    // Jobs hold the Lifetime block instead of this object and reach it through owner, which is
    // null once the destructor has let go.
    m_lifetime->owner = this;
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAudioThumbnail::threadPoolJobFinished);
}

KvAudioThumbnail::~KvAudioThumbnail()
{
    stopListening();
    // Running jobs read this flag as well as their own cancel flag, so they stop even when the
    // group requests below fail.
    m_lifetime->stopping = true;
    // An exception that left the destructor would end the program, so a failed request is only
    // logged.
    try
    {
        if (InterfaceManager().hasInterface<KV::ThreadPool::KvIThreadPoolMessageThread>())
        {
            KV::ThreadPool::stopAllJobsOfGroup(KvJobGroupId::MasterThumbnailGeneration, KV_SOURCE_LOCATION);
            KV::ThreadPool::stopAllJobsOfGroup(KvJobGroupId::PreviewThumbnailGeneration, KV_SOURCE_LOCATION);
        }
    }
    catch (...)
    {
        KV_LOG(Warning, Waveform, "Thumbnail jobs could not be asked to stop.");
    }

    // Jobs still queued find no owner and return; running ones see the stop
    // request after their current block.
    std::unique_lock lock(m_lifetime->mutex);
    // Cleared under the mutex that jobs take when they enter: a job has either been counted in
    // running_jobs by now or will find no owner.
    m_lifetime->owner = nullptr;
    // The wait gives the mutex free, which finishing jobs need to lower the count.
    if (!m_lifetime->jobs_left.wait_for(lock, job_exit_timeout, [this] { return m_lifetime->running_jobs == 0; }))
        KV_LOG(Error, Waveform,
               "Thumbnail jobs still running after " << static_cast<int>(job_exit_timeout.count())
                                                     << " ms while the thumbnails are destroyed.");
}

// The caller keeps the returned lock for as long as jobs must stay away. Both groups are named
// because both kinds of job read the side.
KV::ThreadPool::KvThreadPoolJobLock KvAudioThumbnail::holdBackJobs(const KvSourceLocationInfo& location)
{
    using KV::ThreadPool::JobLockMode;
    return KV::ThreadPool::KvThreadPoolJobLock(
        static_cast<JobLockMode>(JobLockMode::DeleteAddedJobsWhileLocked | JobLockMode::CancelAndWaitForFinishedJobs),
        {KvJobGroupId::MasterThumbnailGeneration, KvJobGroupId::PreviewThumbnailGeneration}, location);
}

void KvAudioThumbnail::setJobStartHookForTesting(std::function<void(KvAudioThumbnailType)> hook)
{
    std::lock_guard lock(s_hook_mutex);
    s_job_start_hook = std::move(hook);
}

void KvAudioThumbnail::clearAllThumbnails()
{
    // Must be stored before the loop: clearThumbnail() calls followProjectRate(), which would
    // otherwise see a difference again and call back here without end.
    m_samples_per_millisecond = KV::Audio::KvSampleRateHandler::getSamplesPerMillisecond();
    m_thumbnail_pools.clear();
    for (const auto type : {KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster,
                            KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview})
        clearThumbnail(type);
}

// Returns true when it has replaced every pool, which tells clearThumbnail() that its own work is
// already done.
bool KvAudioThumbnail::followProjectRate()
{
    // Thumbnails made at another project rate are stale whatever their kind.
    if (KV::Audio::KvSampleRateHandler::getSamplesPerMillisecond() == m_samples_per_millisecond)
        return false;
    clearAllThumbnails();
    return true;
}

void KvAudioThumbnail::clearThumbnail(KvAudioThumbnailType type)
{
    if (followProjectRate())
        return;
    KV_LOG(Info, Waveform, "Clearing thumbnail. Type:" << KV::Enum::name(type));
    KV::Data::KvSideOverviews::markStale(static_cast<int>(type));
    // A job still drawing into a thumbnail of the replaced pool keeps it alive through the shared
    // pointer in its job data.
    m_thumbnail_pools.insert_or_assign(type, KvAudioThumbnailPool(type, m_samples_per_millisecond, m_creator));
}

// Creates a missing pool on demand. The reference becomes invalid when clearAllThumbnails()
// empties the map, which a rate change also causes, so fetch it anew instead of keeping it.
KvAudioThumbnailPool& KvAudioThumbnail::getPool(KvAudioThumbnailType type)
{
    followProjectRate();
    auto it = m_thumbnail_pools.find(type);
    if (it == m_thumbnail_pools.end())
    {
        clearThumbnail(type);
        it = m_thumbnail_pools.find(type);
    }
    return it->second;
}

std::shared_ptr<juce::AudioThumbnail> KvAudioThumbnail::getThumbnail(
    const KV::ProjectHandling::KvProjectDataAccess& access, KvAudioThumbnailType type)
{
    return getPool(type).getThumbnail(access.getCurrentSideConst());
}

std::int32_t KvAudioThumbnail::getSamplesPerThumbnailSample(KvAudioThumbnailType type)
{
    return getPool(type).getSamplesPerThumbnailSample();
}

// The functor may run before this call returns: at once when the thumbnail is complete or another
// job is making it, otherwise when the new job has ended. In the second case the thumbnail can
// still be unfinished when the functor runs.
void KvAudioThumbnail::generateAsync(const KV::ProjectHandling::KvProjectDataAccess& access,
                                     KvAudioThumbnailType type, KvAudioThumbnailJobFinishFunctor functor)
{
    KV_PRECONDITION(functor != nullptr);
    const auto kind = getJobKind(type);
    // An unknown type raises an internal error; no job starts and the functor is not called.
    if (kind.group == KvJobGroupId::StandAlone)
    {
        if (!KV::ErrorHandling::KvErrorHandler::isInitialized())
            return;
        auto record = KV::ErrorHandling::KvErrorFactory::createErrorData<
            KV::ErrorHandling::ErrorCode::Internal::UndefinedEntity>(KV_SOURCE_LOCATION);
        record->setAdditionalText("Unknown KvAudioThumbnailTyper");
        KV::ErrorHandling::KvErrorHandler::addError(record);
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow(record);
        return;
    }

    // Made whole, or being made: nothing to start.
    auto& pool = getPool(type);
    auto thumbnail = pool.getThumbnail(access.getCurrentSideConst());
    if (pool.hasThumbnailData(access.getCurrentSideConst()) || isBeingMade(thumbnail))
    {
        functor();
        return;
    }
    startJob(type, std::move(thumbnail), std::move(functor));
}

// A type without source samples counts as made, since there is nothing to draw. A side without any
// audio therefore gives true.
bool KvAudioThumbnail::areThumbnailsMade(const KV::Data::KvSide& side)
{
    for (const auto type : {KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster,
                            KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview})
    {
        auto& pool = getPool(type);
        if (pool.getSourceSamples(side) > 0 && !pool.hasThumbnailData(side))
            return false;
    }
    return true;
}

// An entry stays in the map from startJob() to finishJob(), so queued jobs count as well as
// running ones. Thumbnails are compared by pointer, not by type.
bool KvAudioThumbnail::isBeingMade(const std::shared_ptr<juce::AudioThumbnail>& thumbnail)
{
    if (thumbnail == nullptr)
        return false;
    std::lock_guard lock(m_mutex);
    return std::any_of(m_job_data_map.begin(), m_job_data_map.end(),
                       [&thumbnail](const auto& entry) { return entry.second.thumbnail == thumbnail; });
}

void KvAudioThumbnail::startJob(KvAudioThumbnailType type, std::shared_ptr<juce::AudioThumbnail> thumbnail,
                                KvAudioThumbnailJobFinishFunctor functor)
{
    using KV::ThreadPool::KvMessagePayloadAddThreadPoolJobNoParams;
    using KV::ThreadPool::KvTPMessageAddJobNoParam;

    // Takes no lock of its own; generateAsync() has been given project access by its caller.
    const auto access =
        KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Read);
    auto& side = access.getCurrentSide();
    const int side_index = access.getCurrentSideIndex();
    const auto kind = getJobKind(type);

    const auto wave_sample_count = static_cast<std::int32_t>(getPool(type).getSourceSamples(side));
    // Preview blocks are larger: at 48 samples per millisecond they are 480 times m_block_size.
    // The unsigned product wraps on overflow, where a signed one would be undefined.
    const std::int32_t block_size =
        type == KvAudioThumbnailType::Preview
            ? static_cast<std::int32_t>(static_cast<std::uint32_t>(m_block_size)
                                        * static_cast<std::uint32_t>(std::max<std::int32_t>(1, m_samples_per_millisecond))
                                        * 10u)
            : m_block_size;

    // The group's release count is noted now; isSideUnchanged() compares it when the job starts.
    KvAudioThumbnailJobData job_data{std::move(thumbnail),
                                     type,
                                     KvJobId(),
                                     wave_sample_count,
                                     block_size,
                                     0,
                                     side_index,
                                     side,
                                     std::move(functor),
                                     getPool(type).getSamplesPerThumbnailSample(),
                                     KV::ThreadPool::KvThreadPoolJobLock::getReleaseCount(kind.group)};
    // Copied here because job_data is moved into the map below.
    const KvJobId job_id = job_data.job_id;
    {
        std::lock_guard lock(m_mutex);
        // The entry must exist before the job is posted, since the job looks itself up first and
        // fails without it.
        m_job_data_map.emplace(job_id, std::move(job_data));
    }

    const JobMember member =
        kind.master ? &KvAudioThumbnail::generateMasterThumbnailJob : &KvAudioThumbnail::generatePreviewThumbnailJob;
    KV::ThreadPool::postThreadPoolMessage(KvTPMessageAddJobNoParam::create(KvMessagePayloadAddThreadPoolJobNoParams(
        kind.name, job_id, kind.group, makeJobFunctor(m_lifetime, member), makeRefusedJobCallback())));
    KV::ThreadPool::postStartThreadPoolJob(job_id);
}

// The functor captures the Lifetime block rather than this object, so a job that starts late can
// return without touching a destroyed owner.
std::function<void(KvJobControlObject&)> KvAudioThumbnail::makeJobFunctor(std::shared_ptr<Lifetime> lifetime,
                                                                          JobMember member)
{
    return [lifetime = std::move(lifetime), member](KvJobControlObject& control) {
        KvAudioThumbnail* owner = nullptr;
        {
            std::lock_guard lock(lifetime->mutex);
            owner = lifetime->owner;
            if (owner == nullptr)
                return;
            // Counted under the same lock as the owner check; in a gap between the two, the
            // destructor could see no jobs and finish.
            ++lifetime->running_jobs;
        }
        // Leaves the count on every path, exceptions included.
        struct Leave
        {
            Lifetime& lifetime;
            ~Leave()
            {
                {
                    std::lock_guard lock(lifetime.mutex);
                    --lifetime.running_jobs;
                }
                // Notified after the mutex is free, so the waiting destructor can take it at once.
                lifetime.jobs_left.notify_all();
            }
        } leave{*lifetime};
        (owner->*member)(control);
    };
}

std::function<void(KvJobControlObject&)> KvAudioThumbnail::makeRefusedJobCallback() const
{
    // The pool reports a job it refused (group stopping, start held back with
    // deletion) through this callback only; it carries no job then. A job
    // that ran ends through ThreadPoolJobFinished instead. The entry is
    // finished on the message thread, like every other end.
    return [lifetime = m_lifetime](KvJobControlObject& control) {
        if (control.getJob() != nullptr)
            return;
        // The id is copied because the task runs later on another thread, when the control object
        // may no longer exist.
        const KvJobId job_id = control.m_job_id;
        KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [lifetime, job_id] {
            // The owner is cleared on this thread, in its destructor.
            KvAudioThumbnail* owner = nullptr;
            {
                std::lock_guard lock(lifetime->mutex);
                owner = lifetime->owner;
            }
            if (owner != nullptr)
                owner->finishJob(job_id);
        });
    };
}

// Returns a copy, so the job works without holding m_mutex and does not depend on the entry
// staying in the map.
KvAudioThumbnailJobData KvAudioThumbnail::getJobData(const KvJobId& job_id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_job_data_map.find(job_id);
    KV::ErrorHandling::KvConditionVerifier<KV::ErrorHandling::ErrorCode::Internal::LogicError>(
        KV::ErrorHandling::CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, it != m_job_data_map.end());
    // Catches the case that the verifier returns, as the end iterator must not be dereferenced.
    if (it == m_job_data_map.end())
        throw std::out_of_range("Thumbnail job not found");
    return it->second;
}

// Includes jobs that have ended but whose finish has not yet been handled.
std::size_t KvAudioThumbnail::getPendingJobCount()
{
    std::lock_guard lock(m_mutex);
    return m_job_data_map.size();
}

bool KvAudioThumbnail::isStopRequested(const KvJobControlObject& control) const
{
    return control.m_cancelled.load() || m_lifetime->stopping.load();
}

// A higher count means that a lock on the group was released after the request, and the side may
// have been edited under it. A job that noted 3 and now reads 4 does not start.
bool KvAudioThumbnail::isSideUnchanged(const KvAudioThumbnailJobData& job_data)
{
    if (KV::ThreadPool::KvThreadPoolJobLock::getReleaseCount(getJobKind(job_data.type).group)
        == job_data.job_lock_releases)
        return true;
    KV_LOG(Info, Waveform,
           "Thumbnail job not started: side " << job_data.side_index
                                              << " may have changed since it was asked for. Type:"
                                              << KV::Enum::name(job_data.type));
    return false;
}

void KvAudioThumbnail::runJobStartHook(KvAudioThumbnailType type)
{
    std::function<void(KvAudioThumbnailType)> hook;
    {
        std::lock_guard lock(s_hook_mutex);
        // Copied so that the hook runs without the mutex; it may block or set another hook.
        hook = s_job_start_hook;
    }
    if (hook)
        hook(type);
}

// The side check follows the hook, so a change made while the hook runs is noticed. It also
// precedes the reset, so a job that is turned away leaves the thumbnail's data as it was.
void KvAudioThumbnail::generateMasterThumbnailJob(KvJobControlObject& control)
{
    auto job_data = getJobData(control.m_job_id);
    runJobStartHook(job_data.type);
    if (!isSideUnchanged(job_data))
        return;
    job_data.thumbnail->reset(2, KV::Audio::KvSampleRateHandler::getSampleRate(), job_data.wave_sample_count);
    // A stopped job returns false and skips the comparison, since its sample count would be short
    // anyway.
    if (createMasterThumbnail(job_data, control))
        checkThumbnailSampleCount(job_data);
}

void KvAudioThumbnail::generatePreviewThumbnailJob(KvJobControlObject& control)
{
    auto job_data = getJobData(control.m_job_id);
    runJobStartHook(job_data.type);
    if (!isSideUnchanged(job_data))
        return;
    job_data.thumbnail->reset(2, KV::Audio::KvSampleRateHandler::getSampleRate(),
                              job_data.side.getPreviewSampleCount());
    if (createPreviewThumbnail(job_data, control))
        checkThumbnailSampleCount(job_data);
}

// Draws the tracks one after another into one thumbnail: each block passes the side's effects,
// then the track's. samples_added runs on across tracks, while position starts anew in each.
// Returns false when stopped; a side without tracks is complete at once.
bool KvAudioThumbnail::createMasterThumbnail(KvAudioThumbnailJobData& job_data, KvJobControlObject& control)
{
    const double sample_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    // The effect records are the project's own: an edit (a track's gain, say)
    // writes them under the project-data lock while this job runs. The chains
    // are built from them under the read lock, which is only tried: a writer
    // that holds back these jobs cancels this one and waits for its end.
    KV::SignalProcessing::KvAudioProcessorChain side_chain;
    std::vector<KV::SignalProcessing::KvAudioProcessorChain> track_chains;
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        while (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        {
            if (isStopRequested(control))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        side_chain = job_data.side.getEffectsContainerRefConst().createAudioProcessors();
        // Every chain is built during this one lock, in track order, so the drawing below can pick
        // them by index without locking again.
        for (int track_index = 0; track_index < job_data.side.getTrackCount(); ++track_index)
            track_chains.push_back(
                job_data.side.getTrackRefConst(track_index).getEffectsContainerRefConst().createAudioProcessors());
    }
    // Prepared once for the whole side, so its state runs on across track borders. Track chains
    // are prepared at the start of their own track.
    KV::SignalProcessing::prepareToPlayAll(side_chain, sample_rate, -1);

    const int track_count = static_cast<int>(track_chains.size());
    // Has to precede the division by track_count.
    if (track_count == 0)
        return true;
    const int share = control.m_progress_max_value.load() / track_count;
    // A block size of 0 would keep the loop below from advancing.
    const int block_size = std::max(1, job_data.block_size);

    // Every processed block goes to the thumbnail on whole thumbnail samples.
    KvAudioThumbnailBlockAligner aligner(*job_data.thumbnail, job_data.samples_per_thumbnail_sample);
    juce::AudioBuffer<float> work(2, block_size);
    for (int track_index = 0; track_index < track_count; ++track_index)
    {
        const auto& track = job_data.side.getTrackRefConst(track_index);
        const auto& track_master = track.getAudioBufferRefConst();
        const int sample_count = track.getSampleCount();
        KV_ASSERT(track_master.getNumSamples() == sample_count);

        // Restores the full length after the previous track's shorter last block.
        work.setSize(2, block_size, false, false, true);
        auto& track_chain = track_chains[static_cast<std::size_t>(track_index)];
        KV::SignalProcessing::prepareToPlayAll(track_chain, sample_rate, sample_count);

        auto processAndAdd = [&](int position, int count) {
            fillWorkBuffer(work, track_master, position, count);
            KV::SignalProcessing::processBlockAll(side_chain, work);
            KV::SignalProcessing::processBlockAll(track_chain, work);
            aligner.add(job_data.samples_added, work, count);
            job_data.samples_added += count;
        };

        int position = 0;
        // The strict comparison leaves the last block to the code after the loop, even a full one.
        // With 1000 samples and blocks of 256, three blocks run here and 232 samples remain; with
        // 512 samples, one runs and 256 remain.
        while (position + block_size < sample_count)
        {
            processAndAdd(position, block_size);
            if (isStopRequested(control))
            {
                // Hands over what the aligner still holds, so that a stopped job's thumbnail
                // contains the blocks processed so far.
                aligner.flush();
                return false;
            }
            // Each track fills an equal share. With a maximum of 100 and three tracks the share is
            // 33, so halfway through the second track the value is 49.
            control.setProgressValue(static_cast<int>(static_cast<float>(position) / static_cast<float>(sample_count)
                                                           * static_cast<float>(share)
                                                       + static_cast<float>(track_index * share)));
            position += block_size;
        }
        const int rest = sample_count - position;
        if (rest > 0)
        {
            // The chains process the whole buffer, so it is cut to the remaining length; otherwise
            // old samples behind the end would pass through the effects.
            work.setSize(2, rest, true, true, true);
            processAndAdd(position, rest);
        }
    }
    aligner.flush();
    return true;
}

// The preview buffer goes to the thumbnail as it is, without effects or aligner. The loop splits
// it like the master loop and leaves the last block for the end.
bool KvAudioThumbnail::createPreviewThumbnail(KvAudioThumbnailJobData& job_data, KvJobControlObject& control)
{
    const auto& source = job_data.side.getPreviewBufferRefConst();
    const int length = source.getNumSamples();
    const int block_size = std::max(1, job_data.block_size);
    int position = 0;
    while (position + block_size < length)
    {
        job_data.thumbnail->addBlock(job_data.samples_added, source, position, block_size);
        // Checked after each block, so a stop request waits for one block at most.
        if (isStopRequested(control))
            return false;
        control.setProgressValue(static_cast<int>(static_cast<float>(position) / static_cast<float>(length)
                                                  * static_cast<float>(control.m_progress_max_value.load())));
        job_data.samples_added += block_size;
        position += block_size;
    }
    if (length - position > 0)
        job_data.thumbnail->addBlock(job_data.samples_added, source, position, length - position);
    job_data.samples_added += std::max(0, length - position);
    return true;
}

// Reports a deviation but changes nothing. The tolerance is one millisecond: at 48 samples per
// millisecond, 47900 thumbnail samples for a wave of 48000 differ by -100 and give a warning with
// about -0.21%.
void KvAudioThumbnail::checkThumbnailSampleCount(const KvAudioThumbnailJobData& job_data)
{
    const auto thumbnail_samples = job_data.thumbnail->getNumSamplesFinished();
    const auto wave_samples = static_cast<std::int64_t>(job_data.wave_sample_count);
    KV_LOG(Trace, Waveform,
           "Thumbnail generation. Type: " << KV::Enum::name(job_data.type) << ", Side:" << job_data.side_index
                                          << ", Samples Wave/Thumbnail:" << wave_samples << "/" << thumbnail_samples);
    const std::int64_t difference = thumbnail_samples - wave_samples;
    const std::int64_t threshold = KV::Audio::KvSampleRateHandler::getSamplesPerMillisecond();
    if (std::llabs(difference) > threshold)
    {
        const float percent =
            wave_samples != 0 ? static_cast<float>(difference) / static_cast<float>(wave_samples) * 100.0f : 0.0f;
        KV_LOG(Warning, Waveform,
               "Thumbnail generation. Thumbnail has significanlty different sample count than wave. Diff: "
                   << difference << " samples (" << percent << "%)");
    }
}

// The first call for an id removes the entry and later ones return false, so a functor cannot run
// twice for one job.
bool KvAudioThumbnail::finishJob(const KvJobId& job_id)
{
    KvAudioThumbnailJobFinishFunctor functor;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_job_data_map.find(job_id);
        if (it == m_job_data_map.end())
            return false;
        functor = std::move(it->second.finish_functor);
        // Erased before the functor runs, so a functor that asks for the same thumbnail again does
        // not find it still being made.
        m_job_data_map.erase(it);
    }
    // Outside the lock: the functor may start the next thumbnail job.
    if (functor)
        functor();
    return true;
}

// Messages for jobs of other groups arrive here too and are passed over. The functor also runs for
// jobs that returned early, so its call does not prove that the thumbnail is complete.
void KvAudioThumbnail::threadPoolJobFinished(const MessageJobFinished& message)
{
    const auto& payload = message.getPayload();
    const auto& control = payload.getControlObject();
    if (!isThumbnailGroup(control.m_job_group_id))
        return;
    if (!finishJob(control.m_job_id))
        KV_LOG(Error, Waveform,
               "Finished job not found in m_job_data_map (KvMessageThreadPoolJobFinished): " << payload.describe());
}
} // namespace KV::Waveform
