/*
 * Condenses a side's groove into one record per fixed-length block and turns those records into
 * issues for width, depth, land and stylus velocity. calculateStatistics() has to come first: it
 * fills the analysis buffer from the groove on several threads, and analyseIssues() then reads
 * only those records, not the groove samples. The issue stage walks the records in block order,
 * and checkBlock() either extends the last issue of that parameter or opens a new one. Both stages
 * use the same block size and poll the job's cancel flag; a stage cut short by it leaves the issue
 * lists empty.
 */
#include "SignalProcessing/Analysis/KvGrooveAnalysis.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "SignalProcessing/Analysis/KvGrooveRunAccess.h"
#include "SignalProcessing/Analysis/KvGrooveConfigurationError.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "SignalProcessing/Analysis/KvProgressShare.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvTimeMeasurement.h"

namespace KV::SignalProcessing
{
using KV::Data::KvAnalysisBlock;
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssue;
using KV::Data::KvIssueFix;
using KV::Data::KvIssueLevel;
using KV::Data::KvIssueVector;

namespace
{
// Each stage's part of the analysis job's progress.
constexpr int StatisticsShare = 50;
constexpr int IssuesShare = 50;

// Writes one issue field as a setter change with notification requested. The calls are made
// beneath analyseIssues(), whose inhibitor covers the current thread, so writing issues from
// another thread would lose that cover.
template <class Value, class T>
void setIssueValue(Value& value, const T& new_value)
{
    value.set(new_value, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
}

// A configuration item's value, or the configuration's default while none is registered.
template <int Number, class T>
T configValue(const T& fallback)
{
    if (const auto* item = KV::Config::findConfigItem<Number>())
        return item->get();
    return fallback;
}

// The distance, in blocks, below which two findings of a parameter join into one issue. With
// 44-sample blocks the fallback of 500 gives 22000 samples. Zero switches joining off, because
// even adjacent blocks have a gap of 0 and the test in checkBlock() is strict.
int clusterBlocks(KvAnalysisParameter parameter)
{
    switch (parameter)
    {
    case KvAnalysisParameter::Land:
        return configValue<17>(500);
    case KvAnalysisParameter::Width:
        return configValue<18>(500);
    case KvAnalysisParameter::Depth:
        return configValue<19>(500);
    case KvAnalysisParameter::Velocity:
        return configValue<20>(2000);
    }
    KV_ASSERT(!"Unknown analysis parameter");
    return 0;
}

// Index into m_cluster_distances, so the enumerator values have to stay within that array's
// bounds.
constexpr int parameterSlot(KvAnalysisParameter parameter)
{
    return static_cast<int>(parameter);
}

// Blocks summed by one thread at a time: about two revolutions of groove at the default block length.
constexpr int BlocksPerChunk = 2048;

// The record of the block of `length` samples from groove sample h (h + length <= the groove's size).
KvAnalysisBlock summariseBlock(const KV::Data::KvGrooveBuffer& groove, int h, int length, std::int64_t audio_start,
                               std::int64_t audio_end)
{
    const std::int64_t sample_count = groove.getNumSamples();
    const int revolution = groove.samples_per_revolution;
    // Land needs the turn one revolution further in: samples below land_end have it.
    const std::int64_t land_end = revolution > 0 ? sample_count - revolution : 0;
    const auto at = [](int k) { return static_cast<std::size_t>(k); };

    // The first sample seeds the mean and the extremes, and the loop starts at h + 1. The length
    // must therefore be at least 1.
    KvAnalysisBlock record;
    record.block_start = h;
    float mean_radius = groove.radiusAt(at(h));
    float taken = 1.0f;
    record.min_width = groove.widthAt(at(h));
    record.min_width_index = h;
    record.max_half_width = record.min_width * 0.5f;
    record.max_half_width_index = h;
    // Groove sample 0 gets velocity 0 without asking the groove, which concerns the first block
    // only.
    record.max_velocity = h < 1 ? 0.0f : groove.stylusVelocityStereoAt(at(h));
    record.max_velocity_index = h;
    // Infinity stays when no sample of the block has a neighbouring turn. It is not below a finite
    // limit, so such a block raises no land issue.
    record.min_land = std::numeric_limits<float>::infinity();
    record.min_land_index = h;
    if (h < land_end)
        record.min_land = groove.landHubwardsAt(at(h));

    for (int k = h + 1; k < h + length; ++k)
    {
        taken += 1.0f;
        // Running mean: radii 100, 102, 104 give 100, then 100 + 2/2 = 101, then 101 + 3/3 = 102.
        // It avoids a large single-precision sum, in which small differences would be rounded
        // away.
        mean_radius += (groove.radiusAt(at(k)) - mean_radius) / taken;

        const float width = groove.widthAt(at(k));
        // The strict comparison keeps the first of several equal samples as the index; the other
        // extremes do the same.
        if (width < record.min_width)
        {
            record.min_width = width;
            record.min_width_index = k;
        }
        // Half the width is what checkGrooveDepth() later compares with the depth threshold: a
        // width of 0.08 mm counts as 0.04 mm.
        if (width * 0.5f > record.max_half_width)
        {
            record.max_half_width = width * 0.5f;
            record.max_half_width_index = k;
        }
        const float velocity = groove.stylusVelocityStereoAt(at(k));
        if (velocity > record.max_velocity)
        {
            record.max_velocity = velocity;
            record.max_velocity_index = k;
        }
        if (k < land_end)
        {
            const float land = groove.landHubwardsAt(at(k));
            if (land < record.min_land)
            {
                record.min_land = land;
                record.min_land_index = k;
            }
        }
    }
    record.average_radius = mean_radius;
    // With audio from sample 1000 and 44-sample blocks, the block at 968 is marked outside
    // although samples 1000 to 1011 are audio. The block at 1012 is the first that analyseIssues()
    // looks at.
    record.outside_audio = (h < audio_start || h >= audio_end) ? 1 : 0;
    return record;
}
} // namespace

// Finds the side and the settings through the groove run access and hands them to the next
// constructor.
KvGrooveAnalysis::KvGrooveAnalysis(int side_index)
    : KvGrooveAnalysis(grooveRunAccess().getProjectData().getSideRef(side_index),
                       grooveRunAccess().getProjectSettingsConst())
{
}

// Reads the sample rate once, at construction. A later change of the global rate does not reach
// this object.
KvGrooveAnalysis::KvGrooveAnalysis(KV::Data::KvSide& side, const KV::Data::KvProjectSettings& settings)
    : KvGrooveAnalysis(side.getGrooveBufferRefConst(), side.getAnalysisBufferRef(), side.getIssueContainerRef(),
                       settings.m_analysis_settings, KV::Audio::KvSampleRateHandler::getSampleRate())
{
}

KvGrooveAnalysis::KvGrooveAnalysis(const KV::Data::KvGrooveBuffer& groove, KV::Data::KvAnalysisBuffer& analysis_buffer,
                                   KV::Data::KvIssueContainer& issue_container,
                                   const KV::Data::KvAnalysisSettings& settings, double sample_rate)
    : m_groove(groove),
      m_analysis_buffer(analysis_buffer),
      m_issue_container(issue_container),
      m_settings(settings),
      m_sample_rate(sample_rate)
{
}

// Block length in whole samples from the configured milliseconds. Statistics and cluster distances
// both derive from it, so they have to see the same setting and rate.
int KvGrooveAnalysis::computeBlockSize(double sample_rate)
{
    const double milliseconds = configValue<16>(units::time::millisecond_t(1.0)).to<double>();
    const double samples = milliseconds / 1000.0 * sample_rate;
    // Also false for NaN.
    if (!(samples >= 1.0 && samples <= static_cast<double>(INT_MAX)))
        KvGrooveConfigurationError::raise(KV_SOURCE_LOCATION,
                                          "Analysis block length of " + std::to_string(milliseconds) + " ms at " +
                                              std::to_string(sample_rate) + " Hz is not between one sample and " +
                                              std::to_string(INT_MAX) + " samples");
    // The fraction is dropped: 1 ms at 44100 Hz is 44.1 samples and becomes 44.
    return static_cast<int>(samples);
}

// True when the project has analysis data that is not marked as needing an update. Without a
// registered project state the answer is false, so the issues are worked out again.
bool KvGrooveAnalysis::isAnalysisCurrent()
{
    using namespace KV::ProjectHandling;
    InterfaceManager registry;
    if (!registry.hasInterface<KvIProjectState>())
        return false;
    const auto* state = registry.getInterface<KvIProjectState>();
    return state->hasFlags(ProjectStateFlags::HasAnalysisData) && !state->hasFlags(ProjectStateFlags::AnalysisNeedsUpdate);
}

int KvGrooveAnalysis::getIssueClusterDistance(KvAnalysisParameter parameter) const
{
    const int blocks = clusterBlocks(parameter);
    if (blocks == 0)
        return 0;
    // Multiplied in 64 bits and then clamped, since a large configured count times the block size
    // can exceed an int. A negative count gives a negative distance, which joins nothing, just
    // like zero.
    const std::int64_t distance = static_cast<std::int64_t>(blocks) * computeBlockSize(m_sample_rate);
    return static_cast<int>(std::clamp<std::int64_t>(distance, INT_MIN, INT_MAX));
}

// Replaces the records of the side. On a cancel it keeps the finished leading part and drops the
// issues.
void KvGrooveAnalysis::calculateStatistics(KV::ThreadPool::KvJobControlObject& job_control)
{
    KV::Util::KvTimeMeasurement measurement("Analyse Groove");
    m_analysis_buffer.clear();
    m_block_size = computeBlockSize(m_sample_rate);

    const int sample_count = m_groove.getNumSamples();
    const std::int64_t audio_start = m_groove.audio_start_sample;
    const std::int64_t audio_end = audio_start + m_groove.audio_sample_count;
    // Samples after the last full block get no record: 100000 samples in blocks of 44 make 2272
    // blocks and leave 32 over. A groove shorter than one block yields an empty buffer.
    const int block_count = sample_count / m_block_size;
    KV_PRECONDITION(block_count == 0 || m_groove.sample_rate > 0);
    measurement.addTimestamp("After init");

    // Blocks are independent: they are summed on several cores, chunk by
    // chunk, each record written to its own place.
    m_analysis_buffer.resize(block_count);
    // The threads write through this pointer, so the buffer must not be resized until the parallel
    // run has ended.
    KvAnalysisBlock* records = m_analysis_buffer.getRawDataPointer();
    // Rounded up: 5000 blocks need (5000 + 2047) / 2048 = 3 chunks, the last holding 904.
    const auto chunk_count = (static_cast<std::int64_t>(block_count) + BlocksPerChunk - 1) / BlocksPerChunk;
    // Blocks each chunk completed, to keep the records done so far in block order after a cancel.
    std::vector<int> completed(static_cast<std::size_t>(chunk_count), 0);
    const KV::Data::KvGrooveBuffer& groove = m_groove;
    const int block_size = m_block_size;
    // Only the caller's thread reports progress: blocks done by all threads,
    // as far as it has seen them, and checks for a cancel before every block
    // like the others.
    KvProgressShare progress(job_control, StatisticsShare, block_count);
    std::atomic<std::int64_t> blocks_done{0};
    const auto summarise = [&](std::int64_t first_block, std::int64_t end_block, bool on_caller)
    {
        // Snapshot of the blocks in chunks already ended by any thread. If 4096 were done and the
        // caller is ten blocks into its own chunk, it reports 4106; chunks others end meanwhile
        // show up with its next chunk.
        const std::int64_t done_before = on_caller ? blocks_done.load() : 0;
        for (auto g = static_cast<int>(first_block); g < end_block; ++g)
        {
            // Relaxed order is enough, as the flag only asks the loop to stop and no other data is
            // read on the strength of it.
            if (job_control.m_cancelled.load(std::memory_order_relaxed))
                break;
            if (on_caller)
                progress.advanceTo(done_before + (g - first_block));
            records[g] = summariseBlock(groove, g * block_size, block_size, audio_start, audio_end);
            // Each chunk counts in its own slot, found from its first block (4096 / 2048 = slot
            // 2), so threads working on different chunks do not share a counter.
            ++completed[static_cast<std::size_t>(first_block / BlocksPerChunk)];
        }
        blocks_done.fetch_add(completed[static_cast<std::size_t>(first_block / BlocksPerChunk)]);
    };
    KV::Threading::KvParallelChunks::run(block_count, BlocksPerChunk, summarise);
    int kept = 0;
    for (const int blocks : completed)
    {
        kept += blocks;
        // A short chunk ends the run. Counts of 2048, 700 and 904 keep 2748 records: the 904 lie
        // behind a gap and are given up. In a complete run only the last chunk can be short, so
        // nothing is lost.
        if (blocks < BlocksPerChunk)
            break;
    }
    if (kept < block_count)
    {
        // Cancelled: only an unbroken run of records from the first block stays.
        m_analysis_buffer.resize(kept);
        // Issues from an earlier run would not match the shortened records.
        clearIssues();
        return;
    }
    progress.finish();

    measurement.addTimestamp("end");
    measurement.logTimestamps();
}

// Rebuilds the issue lists from the records. Positions are groove samples while findings are being
// joined and are moved to audio samples in a last pass.
void KvGrooveAnalysis::analyseIssues(KV::ThreadPool::KvJobControlObject& job_control)
{
    using KV::Data::KvProjectDataChangePropagationInhibitor;
    // Many issue writes follow; nobody is told of them one by one.
    const KvProjectDataChangePropagationInhibitor inhibitor(KV::Data::InhibitionType::CurrentThread,
                                                            KvProjectDataChangePropagationInhibitor::StartAtOnce);
    KV::Util::KvTimeMeasurement measurement("Generate Issues");
    if (isAnalysisCurrent())
    {
        // The existing issues stay as they are; the progress jumps to its maximum because this
        // stage has no work to report.
        job_control.setProgressValue(job_control.m_progress_max_value.load());
        return;
    }

    const double width_threshold = m_settings.m_groove_width_warning_threshold.get().to<double>();
    const double depth_threshold = m_settings.m_groove_depth_warning_threshold.get().to<double>();
    const double land_threshold = m_settings.m_land_width_warning_threshold.get().to<double>();
    const double velocity_threshold = m_settings.m_stylus_velocity_warning_threshold.get().to<double>();

    auto& issues = m_issue_container.getIssuesRef();
    KvIssueVector& velocity_issues = issues.at(KvAnalysisParameter::Velocity);
    KvIssueVector& width_issues = issues.at(KvAnalysisParameter::Width);
    KvIssueVector& depth_issues = issues.at(KvAnalysisParameter::Depth);
    KvIssueVector& land_issues = issues.at(KvAnalysisParameter::Land);
    velocity_issues.clear();
    width_issues.clear();
    depth_issues.clear();
    land_issues.clear();

    // Needed when no block size has been set on this object yet. It must equal the length the
    // records were made with, because checkBlock() adds it to a block's start to get its end.
    if (m_block_size < 1)
        m_block_size = computeBlockSize(m_sample_rate);
    // Looked up once here, so that the configuration is not consulted for each finding.
    for (const auto parameter : {KvAnalysisParameter::Width, KvAnalysisParameter::Depth, KvAnalysisParameter::Land,
                                 KvAnalysisParameter::Velocity})
        m_cluster_distances[parameterSlot(parameter)] = getIssueClusterDistance(parameter);
    measurement.addTimestamp("After init");

    // The margins are single-precision constants widened to double.
    const auto width_limit = static_cast<float>(width_threshold - static_cast<double>(0.0005f));
    const auto depth_limit = static_cast<float>(depth_threshold + static_cast<double>(0.0005f));
    const auto land_limit = static_cast<float>(land_threshold - static_cast<double>(0.0005f));
    const auto velocity_limit = static_cast<float>(velocity_threshold + static_cast<double>(0.1f));
    constexpr float infinity = std::numeric_limits<float>::infinity();

    const int record_count = m_analysis_buffer.size();
    KvProgressShare progress(job_control, IssuesShare, record_count);
    for (int i = 0; i < record_count; ++i)
    {
        if (job_control.m_cancelled.load())
        {
            // Issues found so far still carry groove positions, so a partial list must not remain.
            clearIssues();
            return;
        }
        progress.advanceTo(i);

        const KvAnalysisBlock& block = m_analysis_buffer.getReference(i);
        if (block.outside_audio != 0)
            continue;
        // The ratio becomes the issue's weight and grows with severity: 24.12 against a limit of
        // 20.1 gives 1.2. Where small values are bad the division is turned round, so 0.01 against
        // 0.0245 gives 2.45.
        if (block.max_velocity > velocity_limit)
            checkStylusVelocity(velocity_issues, block, block.max_velocity / velocity_limit);
        // A width of zero or less would give a division by zero or a negative weight, so it gets
        // infinity, the heaviest weight.
        if (block.min_width < width_limit)
            checkGrooveWidth(width_issues, block, block.min_width > 0.0f ? width_limit / block.min_width : infinity);
        if (block.max_half_width > depth_limit)
            checkGrooveDepth(depth_issues, block, block.max_half_width / depth_limit);
        if (block.min_land < land_limit)
            checkLandWidth(land_issues, block, block.min_land > 0.0f ? land_limit / block.min_land : infinity);
    }
    progress.finish();

    // From here on positions count from the first audio sample.
    const int audio_start = m_groove.audio_start_sample;
    // This has to follow the whole record loop, because checkBlock() measures gaps between
    // absolute block starts and the stored stop samples. With audio from sample 1000, a start of
    // 1012 becomes 12.
    for (auto& [parameter, vector] : issues)
        for (KvIssue& issue : vector)
        {
            setIssueValue(issue.m_start_sample, issue.m_start_sample.get() - audio_start);
            setIssueValue(issue.m_stop_sample, issue.m_stop_sample.get() - audio_start);
            setIssueValue(issue.m_peak_sample, issue.m_peak_sample.get() - audio_start);
        }

    measurement.addTimestamp("end");
    measurement.logTimestamps();
}

void KvGrooveAnalysis::checkStylusVelocity(KvIssueVector& issues, const KvAnalysisBlock& block, float ratio)
{
    checkBlock(issues, block, ratio,
               {KvAnalysisParameter::Velocity, KvIssueLevel::Warning, KvIssueFix::ReduceTreble, block.max_velocity,
                block.max_velocity_index, block.max_velocity, true, false});
}

// A width of zero or less is an error, and errors and warnings are not joined, so the error stays
// visible as its own issue. The stored peak is held at zero or above.
void KvGrooveAnalysis::checkGrooveWidth(KvIssueVector& issues, const KvAnalysisBlock& block, float ratio)
{
    checkBlock(issues, block, ratio,
               {KvAnalysisParameter::Width, block.min_width <= 0.0f ? KvIssueLevel::Error : KvIssueLevel::Warning,
                KvIssueFix::ReduceBass, block.min_width, block.min_width_index,
                std::max(0.0, static_cast<double>(block.min_width)), false, true});
}

void KvGrooveAnalysis::checkGrooveDepth(KvIssueVector& issues, const KvAnalysisBlock& block, float ratio)
{
    checkBlock(issues, block, ratio,
               {KvAnalysisParameter::Depth, KvIssueLevel::Warning, KvIssueFix::ReduceBass, block.max_half_width,
                block.max_half_width_index, block.max_half_width, true, false});
}

// Only negative land is an error; land of exactly zero is still a warning, unlike a width of zero.
// As with the width, the levels stay in separate issues.
void KvGrooveAnalysis::checkLandWidth(KvIssueVector& issues, const KvAnalysisBlock& block, float ratio)
{
    checkBlock(issues, block, ratio,
               {KvAnalysisParameter::Land, block.min_land < 0.0f ? KvIssueLevel::Error : KvIssueLevel::Warning,
                KvIssueFix::IncreaseLand, block.min_land, block.min_land_index,
                std::max(0.0, static_cast<double>(block.min_land)), false, true});
}

// Joins a finding to the last issue of its list or appends a new one. Only that last issue is
// examined, so blocks must arrive in ascending order.
void KvGrooveAnalysis::checkBlock(KvIssueVector& issues, const KvAnalysisBlock& block, float ratio,
                                  const BlockFinding& finding)
{
    // One past the block's last sample, so the gap to the directly following block is 0.
    const int block_end = block.block_start + m_block_size;
    if (!issues.empty())
    {
        KvIssue& last = issues.back();
        // With a distance of 22000 and a last stop at 1012, a block at 20020 has a gap of 19008
        // and is joined; one at 23012 has a gap of exactly 22000 and opens a new issue.
        const std::int64_t gap = static_cast<std::int64_t>(block.block_start) - last.m_stop_sample.get();
        const bool level_fits = !finding.level_must_match || last.m_level.get() == finding.level;
        if (gap < m_cluster_distances[parameterSlot(finding.parameter)] && level_fits)
        {
            // The issue grows to this block even if the finding is milder than its peak.
            setIssueValue(last.m_stop_sample, block_end);
            const double value = finding.value;
            const double peak = last.m_peak_value.get();
            // Sample, value and weight change together, so they describe the same finding. An
            // equal value leaves the earlier peak in place.
            if (finding.larger_is_worse ? value > peak : value < peak)
            {
                setIssueValue(last.m_peak_sample, finding.index);
                setIssueValue(last.m_peak_value, finding.peak_value);
                setIssueValue(last.m_weight, static_cast<double>(ratio));
            }
            return;
        }
    }

    KvIssue issue;
    setIssueValue(issue.m_parameter, finding.parameter);
    setIssueValue(issue.m_level, finding.level);
    setIssueValue(issue.m_fix, finding.fix);
    setIssueValue(issue.m_start_sample, block.block_start);
    setIssueValue(issue.m_stop_sample, block_end);
    setIssueValue(issue.m_peak_sample, finding.index);
    setIssueValue(issue.m_peak_value, finding.peak_value);
    setIssueValue(issue.m_weight, static_cast<double>(ratio));
    issues.push_back(issue);
}

// Empties the lists but keeps the entry of each parameter, which analyseIssues() looks up with
// at().
void KvGrooveAnalysis::clearIssues()
{
    for (auto& [parameter, vector] : m_issue_container.getIssuesRef())
        vector.clear();
}
} // namespace KV::SignalProcessing
