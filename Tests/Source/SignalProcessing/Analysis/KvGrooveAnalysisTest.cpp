/*
 * Tests the two steps of KvGrooveAnalysis: calculateStatistics turns a groove into one record of
 * extremes per millisecond block, and analyseIssues turns those records into lists of issues by
 * comparing them with warning thresholds. The main fixture owns the groove, records, issues and
 * settings that pass between the steps. Statistics tests shape a groove and read the records; most
 * issue tests write records by hand, so they need no groove samples. In a full run the statistics
 * come first, and a single job carries the progress of both. A last test runs both steps on a
 * project side chosen by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Components/ProjectData/Issues/KvIssueContainer.h"
#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "SignalProcessing/Analysis/KvGrooveAnalysis.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/SignalProcessing/Analysis/KvGrooveSideTestFixture.h"
#include "Source/SignalProcessing/Analysis/KvRecordingJobControl.h"
#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Data::KvAnalysisBlock;
using KV::Data::KvAnalysisParameter;
using KV::Data::KvGrooveBuffer;
using KV::Data::KvIssue;
using KV::Data::KvIssueLevel;
using KV::Data::KvIssueVector;
using KV::SignalProcessing::KvGrooveAnalysis;
using KV::ThreadPool::KvJobControlObject;
using ProjectStateFlags = KV::ProjectHandling::ProjectStateFlags;
using RecordingJob = KV::Test::KvRecordingJobControl;

constexpr double Rate = 48000.0;
constexpr int Block = 48; // 1 ms at 48 kHz
// Stands for "no land to measure" in a record and for the weight of an issue whose peak value is
// 0.
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The project state as a plain word, registered while it lives.
class ProjectStateDouble : public KV::ProjectHandling::KvIProjectState
{
public:
    // Registration makes this object the project state that code under test can look up, so it
    // must outlive the run it serves. Keep one alive at a time: the destructor removes by
    // interface type and names no object.
    explicit ProjectStateDouble(std::uint32_t word) : m_word(word)
    {
        InterfaceManager().setInterface<KV::ProjectHandling::KvIProjectState>(this);
    }
    ~ProjectStateDouble() override { InterfaceManager().removeInterface<KV::ProjectHandling::KvIProjectState>(); }
    void clearFlags() override { m_word = 0; }
    // True only if every bit of the mask is set, so a combined mask asks for all its flags
    // together, not for one of them.
    bool hasFlags(ProjectStateFlags mask) const override { return (m_word & mask) == mask; }
    void addFlag(ProjectStateFlags flag) override { m_word |= flag; }
    // The cast comes before the complement so that the mask is inverted in the word's own unsigned
    // type and the other bits survive.
    void removeFlag(ProjectStateFlags flag) override { m_word &= ~static_cast<std::uint32_t>(flag); }
    void setAnalysisParameter(KV::Data::KvAnalysisParameter) override {}
    KV::Data::KvAnalysisParameter getAnalysisParameter() const override { return KV::Data::KvAnalysisParameter::Velocity; }

private:
    std::uint32_t m_word;
};

// A quiet block: every value well inside the default thresholds (width 0.025,
// depth 0.075, land 0.01 mm, velocity 10 cm/s).
KvAnalysisBlock quietBlock(int start)
{
    // Each quantity gets its own index offset: width 1, depth 2, velocity 3, land 4. A peak sample
    // in an issue therefore tells which field it was taken from: for a block at 480, a peak at 483
    // can only come from the velocity.
    KvAnalysisBlock block;
    block.block_start = start;
    block.average_radius = 100.0f;
    block.min_width = 0.1f;
    block.min_width_index = start + 1;
    block.max_half_width = 0.05f;
    block.max_half_width_index = start + 2;
    block.max_velocity = 1.0f;
    block.max_velocity_index = start + 3;
    block.min_land = 0.05f;
    block.min_land_index = start + 4;
    return block;
}

// Keeps the inputs and outputs of an analysis as members, so a test can change one of them between
// runs and look at the result afterwards. gtest builds a new fixture for each test, so nothing
// carries over from one test to the next.
class KvGrooveAnalysisTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    void SetUp() override
    {
        KvProjectDataTestEnvironment::SetUp();
        // The settings are created after the base environment is up and destroyed before it goes
        // down, so they exist only while it does. Keep this order in both methods.
        m_settings = std::make_unique<KV::Data::KvAnalysisSettings>();
    }
    void TearDown() override
    {
        m_settings.reset();
        KvProjectDataTestEnvironment::TearDown();
    }

    // Builds a new analysis for each call. Both steps write into m_records and m_issues, so a
    // second analysis can go on from the records a first one left. Tests that replace m_settings
    // must do so before calling this.
    KvGrooveAnalysis makeAnalysis(double rate = Rate)
    {
        return KvGrooveAnalysis(m_groove, m_records, m_issues, *m_settings, rate);
    }

    // Runs the issue step over the records set by the test.
    void analyseRecords()
    {
        // The job is local and its progress is dropped; tests that check progress or cancelling
        // make their own job and call analyseIssues directly.
        RecordingJob job;
        makeAnalysis().analyseIssues(job.job);
    }

    // at() throws for a parameter without a list, so a wrong key fails the test instead of quietly
    // adding an empty list.
    KvIssueVector& issues(KvAnalysisParameter parameter) { return m_issues.getIssuesRef().at(parameter); }

    // A groove of `count` samples with flat walls, depth 0.03 mm, a constant
    // pitch of 0.2 mm per revolution and the radius integrated from 100 mm.
    void makeGroove(int count, int revolution, int audio_start, int audio_count)
    {
        // A new buffer drops what an earlier loop pass wrote, including wall samples. Channels 0
        // and 1, the left and right wall, are not written here; channel 2 takes the pitch and
        // channel 3 the depth.
        m_groove = KvGrooveBuffer(count);
        m_groove.sample_rate = Rate;
        m_groove.samples_per_revolution = revolution;
        m_groove.audio_start_sample = audio_start;
        m_groove.audio_sample_count = audio_count;
        m_groove.start_radius = 100.0f;
        for (int i = 0; i < count; ++i)
        {
            m_groove.setSample(2, i, 0.2f);
            m_groove.setSample(3, i, 0.03f);
        }
        // Must come last, because the radius is summed from the pitch samples, the start radius
        // and the samples per revolution set above. Walls changed afterwards do not call for
        // another pass.
        m_groove.processRadius(0, count);
    }

    std::unique_ptr<KV::Data::KvAnalysisSettings> m_settings;
    KvGrooveBuffer m_groove;
    KV::Data::KvAnalysisBuffer m_records;
    KV::Data::KvIssueContainer m_issues;
};

// ---------------------------------------------------------------- statistics

TEST_F(KvGrooveAnalysisTest, BlockLengthAndRecordCountFollowTheSampleRate)
{
    // At 44.1 kHz a block is 44.1 samples, cut to 44, and 44100 / 44 = 1002.27 gives 1002 records.
    // The 480001 samples at 48 kHz leave one sample over, which gets no record.
    struct Case
    {
        double rate;
        int samples;
        int block;
        int records;
    };
    // 1 ms truncated to whole samples; the samples after the last whole block are left out.
    const Case cases[] = {
        {44100.0, 44100, 44, 1002},
        {48000.0, 480001, 48, 10000},
        {88200.0, 88200, 88, 1002},
        {96000.0, 96000, 96, 1000},
        {192000.0, 192000, 192, 1000},
    };
    for (const auto& c : cases)
    {
        m_groove = KvGrooveBuffer(c.samples);
        m_groove.sample_rate = c.rate;
        m_groove.audio_sample_count = c.samples;
        RecordingJob job;
        auto analysis = makeAnalysis(c.rate);
        analysis.calculateStatistics(job.job);
        EXPECT_EQ(analysis.getBlockSize(), c.block) << c.rate;
        ASSERT_EQ(m_records.size(), c.records) << c.rate;
        // The last start shows that blocks follow each other without gaps: for 44.1 kHz it is 1001
        // * 44 = 44044.
        EXPECT_EQ(m_records.getLast().block_start, (c.records - 1) * c.block) << c.rate;
    }
}

TEST_F(KvGrooveAnalysisTest, BlockShorterThanOneSampleIsAConfigurationError)
{
    makeGroove(480, 96, 0, 480);
    // One job serves all the failing calls below, so its report list covers them together.
    RecordingJob job;
    // No rate set: the sample-rate handler reports -1.
    EXPECT_THROW(makeAnalysis(-1.0).calculateStatistics(job.job), KV::ErrorHandling::KvError);
    {
        // 0.01 ms at 44.1 kHz is 0.441 samples.
        KV::Config::KvConfigItemMilliseconds short_block{16, units::time::millisecond_t(0.01)};
        // The item changes the block length only within this scope. The error is checked both in
        // the static computation and through calculateStatistics, so it has to reach the caller of
        // the whole step.
        EXPECT_THROW(KvGrooveAnalysis::computeBlockSize(44100.0), KV::ErrorHandling::KvError);
        EXPECT_THROW(makeAnalysis(44100.0).calculateStatistics(job.job), KV::ErrorHandling::KvError);
        // 0.025 ms at 48 kHz is 1.2 samples: still a block.
        short_block.set(units::time::millisecond_t(0.025), Orlisk::Typewrapper::ChangeOptions::None,
                        Orlisk::Typewrapper::ChangeSource::Setter);
        // 1.2 is cut to 1, the smallest length accepted; only a result below one sample is an
        // error.
        EXPECT_EQ(KvGrooveAnalysis::computeBlockSize(48000.0), 1);
    }
    // The error must come before any progress is reported, so a job never shows work on a block
    // length that cannot be used.
    EXPECT_TRUE(job.reports.empty());
}

// Places single disturbances in an otherwise flat groove, so each extreme and its index can be
// worked out by hand. Flat samples have width 0.06 mm and land 0.14 mm.
TEST_F(KvGrooveAnalysisTest, RecordsHoldTheExtremesOfTheirBlock)
{
    // Two revolutions of 96 samples; blocks of 48.
    makeGroove(192, 96, 0, 192);
    // Block 0: the largest width twice (the first one counts), the smallest
    // width and the fastest wall steps (into and out of 30) at 30. Sample 0
    // has no velocity of its own: its wall value only shapes the step into 1.
    m_groove.setSample(0, 0, 0.002f);
    // Widths at 10 and 20 are both 0.07, so index 10 can only come from a strict comparison that
    // keeps the first. The step here is 0.01 mm, half the one at 30, so it does not disturb the
    // velocity check.
    m_groove.setSample(0, 10, 0.01f);
    m_groove.setSample(0, 20, 0.01f);
    // Raising the right wall lowers the width to 0.06 - 0.02 = 0.04. The steps into 30 and into 31
    // are equally large, so the first must win again.
    m_groove.setSample(1, 30, 0.02f);
    // Block 1 (48..95): a left-wall bump at 60 narrows the land to the next turn.
    m_groove.setSample(0, 60, 0.005f);

    RecordingJob job;
    makeAnalysis().calculateStatistics(job.job);
    ASSERT_EQ(m_records.size(), 4);

    // A step in mm times the rate gives mm/s, a tenth of that is cm/s, and 0.7071 is 1/sqrt(2).
    // The 0.02 mm step gives 0.02 * 3394.1 = 67.88 cm/s.
    const double factor = Rate * 0.7071067811865476 / 10.0; // cm/s per mm of wall step
    const KvAnalysisBlock& first = m_records.getReference(0);
    EXPECT_EQ(first.block_start, 0);
    EXPECT_EQ(first.max_velocity_index, 30);
    EXPECT_NEAR(first.max_velocity, 0.02 * factor, 1e-3);
    // Width = 2D + (L - R).
    EXPECT_EQ(first.min_width_index, 30);
    EXPECT_NEAR(first.min_width, 0.06 - 0.02, 1e-6);
    EXPECT_EQ(first.max_half_width_index, 10);
    EXPECT_NEAR(first.max_half_width, (0.06 + 0.01) / 2, 1e-6);

    // Land = pitch - 2D - L for flat walls otherwise.
    const KvAnalysisBlock& second = m_records.getReference(1);
    // The bump lowers the land from 0.14 to 0.135 mm at sample 60, whose next turn is sample 156,
    // still inside the 192 samples.
    EXPECT_EQ(second.min_land_index, 60);
    EXPECT_NEAR(second.min_land, 0.2 - 0.06 - 0.005, 1e-5);
    EXPECT_EQ(second.block_start, 48);

    // Blocks in the last revolution have no turn further in.
    for (int g : {2, 3})
    {
        // From sample 96 on, k + 96 reaches the end of the groove. With no land found, the record
        // keeps infinity and the block's first sample, so the index still points into its own
        // block.
        EXPECT_EQ(m_records.getReference(g).min_land, Infinity) << g;
        EXPECT_EQ(m_records.getReference(g).min_land_index, g * Block) << g;
        // Constant width: both width extremes stay at the first sample.
        EXPECT_EQ(m_records.getReference(g).min_width_index, g * Block) << g;
        EXPECT_EQ(m_records.getReference(g).max_half_width_index, g * Block) << g;
    }
}

// The radii are uneven on purpose: the mean is (10 + 423) / 48 = 9.0208, so taking the first, last
// or middle radius, or the average of both ends, would miss the tolerance.
TEST_F(KvGrooveAnalysisTest, AverageRadiusIsTheMeanOfTheBlock)
{
    m_groove = KvGrooveBuffer(Block);
    m_groove.sample_rate = Rate;
    m_groove.start_radius = 10.0f;
    // Pitch 1 mm per revolution of 1 sample: the radius falls from 10 to 9 at sample 1 and stays
    // (each later sample drops by its pitch, so keep the later pitches 0).
    m_groove.samples_per_revolution = 1;
    // Must be set before processRadius, which turns the pitch into radii. With one sample per
    // revolution the whole 1 mm is taken off in a single sample.
    m_groove.setSample(2, 1, 1.0f);
    m_groove.processRadius(0, Block);
    ASSERT_FLOAT_EQ(m_groove.getRadius(0), 10.0f);
    ASSERT_FLOAT_EQ(m_groove.getRadius(47), 9.0f);

    RecordingJob job;
    makeAnalysis().calculateStatistics(job.job);
    ASSERT_EQ(m_records.size(), 1);
    EXPECT_NEAR(m_records.getReference(0).average_radius, (10.0 + 47 * 9.0) / 48, 1e-5);
}

// The flag depends on the block's first sample alone. The block at 96 in the first case holds
// audio from sample 100 on and is still flagged, while the block at 192 has only one audio sample
// and is not.
TEST_F(KvGrooveAnalysisTest, BlocksStartingOutsideTheAudioAreFlagged)
{
    struct Case
    {
        int audio_start;
        int audio_count;
        std::vector<int> flags; // per block of 48, blocks 0..5
    };
    // The audio range is half open: start 100 and count 93 end before 193, and start 96 and count
    // 144 end before 240.
    const Case cases[] = {
        // Audio 100..192: block 96 starts before it, block 192 on its last sample.
        {100, 93, {1, 1, 1, 0, 0, 1}},
        // Audio 96..239: block 240 starts exactly at its end.
        {96, 144, {1, 1, 0, 0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        // Six blocks start at 0, 48, 96, 144, 192 and 240, so both edges of the audio fall within
        // the groove.
        makeGroove(6 * Block, 96, c.audio_start, c.audio_count);
        RecordingJob job;
        makeAnalysis().calculateStatistics(job.job);
        ASSERT_EQ(m_records.size(), 6);
        for (int g = 0; g < 6; ++g)
            EXPECT_EQ(m_records.getReference(g).outside_audio, c.flags[static_cast<std::size_t>(g)])
                << "audio start " << c.audio_start << ", block " << g;
    }
}

// Each step owns half of the scale: the statistics run from 0 to 50 and the issues from 50 to 100.
// With 120 blocks, a report every 120 / 50 = 2 blocks would make 60 reports for 50 points. With 0
// blocks there is nothing to count, yet both ends must still be reached.
TEST_F(KvGrooveAnalysisTest, ProgressOfBothStepsEndsAtTheMaximumWithoutPassingIt)
{
    // Block counts where one report per block/50 would pass the shares.
    for (const int blocks : {0, 1, 49, 99, 120, 5000})
    {
        makeGroove(blocks * Block, 96, 0, blocks * Block);
        // The same job goes through both steps, so the strict rise is also checked where the
        // second step takes over from the first.
        RecordingJob job;
        auto analysis = makeAnalysis();
        analysis.calculateStatistics(job.job);
        EXPECT_EQ(job.job.m_progress_value.load(), 50) << blocks;
        analysis.analyseIssues(job.job);
        EXPECT_EQ(job.job.m_progress_value.load(), 100) << blocks;
        EXPECT_TRUE(job.reportsRiseStrictly()) << blocks;
    }
}

// Recomputes all 7500 records with a plain loop over the getters and compares them, so a faster or
// shared calculation must give the same result. A sample that is missed or counted in the wrong
// block at a chunk's edge shows up as a wrong extreme or index.
TEST_F(KvGrooveAnalysisTest, RecordsOfALongGrooveMatchTheSampleBySampleDefinition)
{
    // Several chunks of blocks for the cores to share, the last one partial,
    // and a tail shorter than a block; the walls change at every sample.
    const int blocks = 7500;
    // The 17 extra samples set the last revolution off from the block grid: lands end at 360017 -
    // 960 = 359057, inside block 7480. That block has a next turn for its first 17 samples only,
    // so both cases meet in one record.
    const int count = blocks * Block + 17;
    const int revolution = 20 * Block;
    makeGroove(count, revolution, 10 * Block, count - 20 * Block);
    // A fixed seed gives the same walls in every run. The unsigned state wraps by definition, and
    // its upper 24 bits fit a float exactly, which gives wall values from 0 to about 0.0168 mm.
    std::uint32_t state = 7u;
    for (int i = 0; i < count; ++i)
        for (int channel : {0, 1})
        {
            state = state * 1664525u + 1013904223u;
            m_groove.setSample(channel, i, static_cast<float>(state >> 8) * 1.0e-9f);
        }

    RecordingJob job;
    makeAnalysis().calculateStatistics(job.job);
    ASSERT_EQ(m_records.size(), blocks);
    for (int g = 0; g < blocks; ++g)
    {
        const int h = g * Block;
        // The extremes of the block, first index on ties, as the getters give them one by one.
        KvAnalysisBlock expected;
        // The infinities make the first sample win against the start value. Land may have no
        // sample at all, so its index is preset to the block start, which is what the record must
        // hold then.
        expected.min_width = Infinity;
        expected.max_half_width = -Infinity;
        expected.max_velocity = -Infinity;
        expected.min_land = Infinity;
        expected.min_land_index = h;
        double radius_sum = 0.0;
        for (int k = h; k < h + Block; ++k)
        {
            radius_sum += m_groove.getRadius(k);
            const float width = m_groove.getWidth(k);
            // Strict comparisons keep the first index when values are equal; with <= or >= the
            // last one would win and the index checks would fail on ties.
            if (width < expected.min_width)
                std::tie(expected.min_width, expected.min_width_index) = std::pair(width, k);
            if (width * 0.5f > expected.max_half_width)
                std::tie(expected.max_half_width, expected.max_half_width_index) = std::pair(width * 0.5f, k);
            // Sample 0 has no sample before it to take a step from, so its velocity counts as 0
            // and the getter is not called for it.
            const float velocity = k == 0 ? 0.0f : m_groove.getStylusVelocityStereo(k);
            if (velocity > expected.max_velocity)
                std::tie(expected.max_velocity, expected.max_velocity_index) = std::pair(velocity, k);
            if (k + revolution < count && m_groove.getLandHubwards(k) < expected.min_land)
                std::tie(expected.min_land, expected.min_land_index) = std::pair(m_groove.getLandHubwards(k), k);
        }
        const KvAnalysisBlock& record = m_records.getReference(g);
        ASSERT_EQ(record.block_start, h);
        // The audio ends 480 samples before the end of the groove, at 359537, so flags return with
        // block 7491, which starts at 359568.
        ASSERT_EQ(record.outside_audio, (h < 10 * Block || h >= count - 10 * Block) ? 1 : 0) << g;
        // Only the mean gets a tolerance, since it depends on how the sum is rounded. The extremes
        // are picked, not summed, so they must match to the last bit.
        ASSERT_NEAR(record.average_radius, radius_sum / Block, 1e-4) << g;
        ASSERT_EQ(record.min_width, expected.min_width) << g;
        ASSERT_EQ(record.min_width_index, expected.min_width_index) << g;
        ASSERT_EQ(record.max_half_width, expected.max_half_width) << g;
        ASSERT_EQ(record.max_half_width_index, expected.max_half_width_index) << g;
        ASSERT_EQ(record.max_velocity, expected.max_velocity) << g;
        ASSERT_EQ(record.max_velocity_index, expected.max_velocity_index) << g;
        ASSERT_EQ(record.min_land, expected.min_land) << g;
        ASSERT_EQ(record.min_land_index, expected.min_land_index) << g;
    }
    EXPECT_EQ(job.job.m_progress_value.load(), 50);
    EXPECT_TRUE(job.reportsRiseStrictly());

    // A cancel keeps an unbroken run of records from the first block, each as a whole run made it.
    const KV::Data::KvAnalysisBuffer complete = m_records;
    RecordingJob midway;
    midway.stopAtProgress(10);
    makeAnalysis().calculateStatistics(midway.job);
    // Equality is allowed, because the work may be finished before the cancel takes effect. What
    // counts is that the records present are whole and in order.
    ASSERT_LE(m_records.size(), blocks);
    // Comparing raw memory covers any padding too, so equal records must also have equal bytes
    // between their fields.
    for (int g = 0; g < m_records.size(); ++g)
        ASSERT_EQ(std::memcmp(&m_records.getReference(g), &complete.getReference(g), sizeof(KvAnalysisBlock)), 0) << g;
}

TEST_F(KvGrooveAnalysisTest, CancelledStatisticsStopAndEmptyTheIssueLists)
{
    makeGroove(100 * Block, 96, 0, 100 * Block);
    // An issue left from earlier: the statistics step must remove it, since issues found on old
    // records no longer fit the new ones.
    m_issues.getIssuesRef().at(KvAnalysisParameter::Width).push_back(KvIssue());

    RecordingJob before_first;
    // Cancelled before the start, so not one block may be recorded, while the issue lists are
    // still emptied.
    before_first.job.m_cancelled = true;
    makeAnalysis().calculateStatistics(before_first.job);
    EXPECT_EQ(m_records.size(), 0);
    EXPECT_EQ(m_issues.getIssueCount(), 0);

    RecordingJob midway;
    midway.stopAtProgress(10);
    makeAnalysis().calculateStatistics(midway.job);
    // The job is stopped on the way, so some records must exist but not all 100. Progress 10 is a
    // fifth of this step's share of 50, which leaves plenty of blocks undone.
    EXPECT_GT(m_records.size(), 0);
    EXPECT_LT(m_records.size(), 100);
}

// ---------------------------------------------------------------- issues

TEST_F(KvGrooveAnalysisTest, ClusterDistanceIsTheItemTimesTheBlockLength)
{
    // At 48 samples per block, 500 blocks are 24000 samples or 0.5 s, and 2000 blocks are 96000
    // samples or 2 s.
    auto analysis = makeAnalysis();
    EXPECT_EQ(analysis.getIssueClusterDistance(KvAnalysisParameter::Land), 500 * Block);
    EXPECT_EQ(analysis.getIssueClusterDistance(KvAnalysisParameter::Width), 500 * Block);
    EXPECT_EQ(analysis.getIssueClusterDistance(KvAnalysisParameter::Depth), 500 * Block);
    EXPECT_EQ(analysis.getIssueClusterDistance(KvAnalysisParameter::Velocity), 2000 * Block);
    {
        // The analysis was made before this item changed and still answers 7 * 48 = 336, so the
        // distance is looked up at each call and not fixed at construction.
        KV::Config::KvConfigItemDefinitions configuration;
        configuration.m_cluster_distance_depth.set(7, Orlisk::Typewrapper::ChangeOptions::None,
                                                   Orlisk::Typewrapper::ChangeSource::Setter);
        EXPECT_EQ(analysis.getIssueClusterDistance(KvAnalysisParameter::Depth), 7 * Block);
    }

    // The recorder collects the failed check, so the test can assert that an unknown parameter
    // both raises it and returns 0.
    KV::Test::KvRecordedAssertions assertions;
    KV::Test::failingCheck("Unknown analysis parameter", [&] {
        EXPECT_EQ(analysis.getIssueClusterDistance(static_cast<KvAnalysisParameter>(9)), 0);
    });
    EXPECT_TRUE(assertions.contains("!\"Unknown analysis parameter\""));
}

TEST_F(KvGrooveAnalysisTest, ThresholdsDecideLevelPeakAndWeight)
{
    // The margins are 0.0005f and 0.1f written out as doubles. They give limits of about 0.0245,
    // 0.0755 and 0.0095 mm and 10.1 cm/s: minima must fall below theirs, maxima must rise above.
    const float width_limit = static_cast<float>(0.025 - 0.0005000000237487257);
    const float depth_limit = static_cast<float>(0.075 + 0.0005000000237487257);
    const float land_limit = static_cast<float>(0.01 - 0.0005000000237487257);
    const float velocity_limit = static_cast<float>(10.0 + 0.10000000149011612);
    // Each case changes one field of a quiet block. The lambdas capture nothing, so they convert
    // to the plain function pointer.
    struct Case
    {
        const char* name;
        void (*apply)(KvAnalysisBlock&);
        KvAnalysisParameter parameter; // the only list that gets an issue, if any
        bool issue;
        KvIssueLevel level;
        double peak_value;
        double weight;
        int peak_offset;
    };
    // The weight tells how far a value lies past its limit: limit / value for width and land,
    // value / limit for depth and velocity. At zero or below the peak value is 0 and the weight
    // infinite. A width of 0 is already an Error, but a land of 0 is still a Warning. Not-a-number
    // fails every comparison and gives no issue.
    const Case cases[] = {
        {"width just inside", [](KvAnalysisBlock& b) { b.min_width = 0.0246f; }, KvAnalysisParameter::Width, false,
         KvIssueLevel::Undefined, 0, 0, 0},
        {"width just outside", [](KvAnalysisBlock& b) { b.min_width = 0.0244f; }, KvAnalysisParameter::Width, true,
         KvIssueLevel::Warning, 0.0244f, width_limit / 0.0244f, 1},
        {"width zero", [](KvAnalysisBlock& b) { b.min_width = 0.0f; }, KvAnalysisParameter::Width, true,
         KvIssueLevel::Error, 0.0, Infinity, 1},
        {"width negative", [](KvAnalysisBlock& b) { b.min_width = -0.003f; }, KvAnalysisParameter::Width, true,
         KvIssueLevel::Error, 0.0, Infinity, 1},
        {"land zero", [](KvAnalysisBlock& b) { b.min_land = 0.0f; }, KvAnalysisParameter::Land, true,
         KvIssueLevel::Warning, 0.0, Infinity, 4},
        {"land negative", [](KvAnalysisBlock& b) { b.min_land = -0.001f; }, KvAnalysisParameter::Land, true,
         KvIssueLevel::Error, 0.0, Infinity, 4},
        {"land small", [](KvAnalysisBlock& b) { b.min_land = 0.005f; }, KvAnalysisParameter::Land, true,
         KvIssueLevel::Warning, 0.005f, land_limit / 0.005f, 4},
        {"land in the last revolution", [](KvAnalysisBlock& b) { b.min_land = Infinity; },
         KvAnalysisParameter::Land, false, KvIssueLevel::Undefined, 0, 0, 0},
        {"depth", [](KvAnalysisBlock& b) { b.max_half_width = 0.09f; }, KvAnalysisParameter::Depth, true,
         KvIssueLevel::Warning, 0.09f, 0.09f / depth_limit, 2},
        {"depth within the margin", [](KvAnalysisBlock& b) { b.max_half_width = 0.0753f; },
         KvAnalysisParameter::Depth, false, KvIssueLevel::Undefined, 0, 0, 0},
        {"velocity", [](KvAnalysisBlock& b) { b.max_velocity = 15.0f; }, KvAnalysisParameter::Velocity, true,
         KvIssueLevel::Warning, 15.0f, 15.0f / velocity_limit, 3},
        {"velocity within the margin", [](KvAnalysisBlock& b) { b.max_velocity = 10.05f; },
         KvAnalysisParameter::Velocity, false, KvIssueLevel::Undefined, 0, 0, 0},
        {"velocity not a number", [](KvAnalysisBlock& b) { b.max_velocity = std::nanf(""); },
         KvAnalysisParameter::Velocity, false, KvIssueLevel::Undefined, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        m_records.clear();
        KvAnalysisBlock block = quietBlock(480);
        c.apply(block);
        m_records.add(block);
        analyseRecords();

        // The count runs over all lists, so it also shows that the changed field raised nothing
        // under another parameter.
        EXPECT_EQ(m_issues.getIssueCount(), c.issue ? 1 : 0) << c.name;
        // The check above does not end the test, so this keeps front() away from an empty list and
        // lets the other cases run.
        if (!c.issue || issues(c.parameter).size() != 1)
            continue;
        const KvIssue& issue = issues(c.parameter).front();
        EXPECT_EQ(issue.m_parameter.get(), c.parameter) << c.name;
        EXPECT_EQ(issue.m_level.get(), c.level) << c.name;
        EXPECT_EQ(issue.m_start_sample.get(), 480) << c.name;
        EXPECT_EQ(issue.m_stop_sample.get(), 480 + Block) << c.name;
        EXPECT_EQ(issue.m_peak_sample.get(), 480 + c.peak_offset) << c.name;
        EXPECT_DOUBLE_EQ(issue.m_peak_value.get(), c.peak_value) << c.name;
        // The difference of two infinities is not a number, so an infinite weight is compared
        // exactly and only finite ones get a tolerance.
        if (std::isinf(c.weight))
            EXPECT_EQ(issue.m_weight.get(), c.weight) << c.name;
        else
            EXPECT_NEAR(issue.m_weight.get(), c.weight, 1e-6) << c.name;
        EXPECT_GT(issue.m_weight.get(), 1.0) << c.name;
    }
}

// Each limit is the threshold moved by the single-precision margin
// (0.0005f mm, 0.1f cm/s) in double, then held as a float; the comparisons
// are strict. A block exactly at the limit gives nothing, one float step
// beyond it a Warning. The limits below were worked out by hand from that
// rule (IEEE single precision, round to nearest). For the second threshold
// of each quantity the margin taken as the double 0.0005 or 0.1 would give a
// limit one float step off, so these rows also pin that the margin is the
// float one.
TEST_F(KvGrooveAnalysisTest, BlocksExactlyAtEachLimitGiveNoIssueOneStepBeyondAWarning)
{
    using units::length::millimeter_t;
    using units::velocity::centimeters_per_second_t;
    struct Row
    {
        const char* name;
        KvAnalysisParameter parameter;
        double threshold;
        float limit;  // as the Part's rule gives it
        float beyond; // the next float on the side of the problem
    };
    // A float has 23 fraction bits, so the sixth hexadecimal digit is always even and neighbours
    // differ by 2 there. Width and land step down, as from 72 to 70; depth and velocity step up,
    // as from 7c to 7e.
    const Row rows[] = {
        // 0.025 - 0.0005: 0.0244999993...
        {"width default", KvAnalysisParameter::Width, 0.025, 0x1.916872p-6f, 0x1.916870p-6f},
        // 0.0053 - 0.0005: the double margin would give 0x1.3a92a4p-8.
        {"width, margin decides", KvAnalysisParameter::Width, 0.0053, 0x1.3a92a2p-8f, 0x1.3a92a0p-8f},
        {"depth default", KvAnalysisParameter::Depth, 0.075, 0x1.353f7cp-4f, 0x1.353f7ep-4f},
        // 0.1212 + 0.0005: the double margin would give 0x1.f27bb2p-4.
        {"depth, margin decides", KvAnalysisParameter::Depth, 0.1212, 0x1.f27bb4p-4f, 0x1.f27bb6p-4f},
        {"land default", KvAnalysisParameter::Land, 0.01, 0x1.374bc6p-7f, 0x1.374bc4p-7f},
        {"land, margin decides", KvAnalysisParameter::Land, 0.0053, 0x1.3a92a2p-8f, 0x1.3a92a0p-8f},
        {"velocity default", KvAnalysisParameter::Velocity, 10.0, 0x1.433334p+3f, 0x1.433336p+3f},
        // Just below the middle between two floats: the double margin would
        // round down to 0x1.433334p+3.
        {"velocity, margin decides", KvAnalysisParameter::Velocity, 10.000000857606885, 0x1.433336p+3f,
         0x1.433338p+3f},
    };
    for (const auto& row : rows)
        for (const bool beyond : {false, true})
        {
            SCOPED_TRACE(std::string(row.name) + (beyond ? ", one step beyond" : ", at the limit"));
            const float value = beyond ? row.beyond : row.limit;
            KvAnalysisBlock block = quietBlock(480);
            // The other three quantities sit far on their good side and keep
            // their default thresholds; only the row's threshold moves.
            block.min_width = block.min_land = 1.0f;
            block.max_half_width = 0.001f;
            block.max_velocity = 0.5f;
            // Fresh settings for each pass bring back the defaults, so a threshold moved by an
            // earlier row cannot act on this one.
            m_settings = std::make_unique<KV::Data::KvAnalysisSettings>();
            // Threshold and block value are set together, as the limit in a row only holds for
            // that row's own threshold.
            switch (row.parameter)
            {
            case KvAnalysisParameter::Width:
                m_settings->m_groove_width_warning_threshold.getValueRef() = millimeter_t(row.threshold);
                block.min_width = value;
                break;
            case KvAnalysisParameter::Depth:
                m_settings->m_groove_depth_warning_threshold.getValueRef() = millimeter_t(row.threshold);
                block.max_half_width = value;
                break;
            case KvAnalysisParameter::Land:
                m_settings->m_land_width_warning_threshold.getValueRef() = millimeter_t(row.threshold);
                block.min_land = value;
                break;
            case KvAnalysisParameter::Velocity:
                m_settings->m_stylus_velocity_warning_threshold.getValueRef() = centimeters_per_second_t(row.threshold);
                block.max_velocity = value;
                break;
            }
            m_records.clear();
            m_records.add(block);
            analyseRecords();

            EXPECT_EQ(m_issues.getIssueCount(), beyond ? 1 : 0);
            if (beyond && issues(row.parameter).size() == 1u)
            {
                EXPECT_EQ(issues(row.parameter).front().m_level.get(), KvIssueLevel::Warning);
                // Widening a float to double is exact, so the peak value can be compared without a
                // tolerance.
                EXPECT_EQ(issues(row.parameter).front().m_peak_value.get(), static_cast<double>(value));
            }
        }
}

TEST_F(KvGrooveAnalysisTest, WidthWarningForTheWorkedExample)
{
    KvAnalysisBlock block = quietBlock(0);
    block.min_width = 0.0244f;
    m_records.add(block);
    analyseRecords();
    ASSERT_EQ(issues(KvAnalysisParameter::Width).size(), 1u);
    // 0.0245 / 0.0244 = 1.0041. The tolerance is tight enough to tell this from 0.025 / 0.0244 =
    // 1.0246, the weight without the margin.
    EXPECT_NEAR(issues(KvAnalysisParameter::Width).front().m_weight.get(), 1.0041, 5e-5);
}

// The gap runs from the end of one problem block to the start of the next and must be smaller than
// the cluster distance to join them. A second start at 501 * 48 leaves 500 blocks and gives two
// issues; at 500 * 48 it leaves 499 and gives one.
TEST_F(KvGrooveAnalysisTest, ProblemBlocksCloserThanTheDistanceFormOneIssue)
{
    struct Case
    {
        const char* name;
        KvAnalysisParameter parameter;
        int second_start; // the first problem block starts at 0 and ends at 48
        std::size_t issue_count;
    };
    const Case cases[] = {
        {"width gap equals the distance", KvAnalysisParameter::Width, Block + 500 * Block, 2},
        {"width gap one block less", KvAnalysisParameter::Width, Block + 499 * Block, 1},
        {"width 0.6 s apart", KvAnalysisParameter::Width, 600 * Block, 2},
        {"land gap equals the distance", KvAnalysisParameter::Land, Block + 500 * Block, 2},
        {"depth gap one block less", KvAnalysisParameter::Depth, Block + 499 * Block, 1},
        {"velocity 1.5 s apart", KvAnalysisParameter::Velocity, 1500 * Block, 1},
        {"velocity gap equals the distance", KvAnalysisParameter::Velocity, Block + 2000 * Block, 2},
        {"velocity adjacent", KvAnalysisParameter::Velocity, Block, 1},
    };
    // Each value lies past its default limit but stays a Warning, so the level cannot split the
    // issue and the distance alone decides.
    const auto makeProblem = [](KvAnalysisParameter parameter, int start) {
        KvAnalysisBlock block = quietBlock(start);
        switch (parameter)
        {
        case KvAnalysisParameter::Width: block.min_width = 0.02f; break;
        case KvAnalysisParameter::Depth: block.max_half_width = 0.08f; break;
        case KvAnalysisParameter::Land: block.min_land = 0.005f; break;
        case KvAnalysisParameter::Velocity: block.max_velocity = 12.0f; break;
        }
        return block;
    };
    for (const auto& c : cases)
    {
        m_records.clear();
        m_records.add(makeProblem(c.parameter, 0));
        // Quiet blocks between them change nothing.
        if (c.second_start > Block)
            m_records.add(quietBlock(Block));
        m_records.add(makeProblem(c.parameter, c.second_start));
        analyseRecords();

        const KvIssueVector& found = issues(c.parameter);
        ASSERT_EQ(found.size(), c.issue_count) << c.name;
        EXPECT_EQ(found.front().m_start_sample.get(), 0) << c.name;
        EXPECT_EQ(found.back().m_stop_sample.get(), c.second_start + Block) << c.name;
        // With a single issue, front and back are the same entry and the checks above are enough.
        // With two, the inner edges show that neither issue reaches into the gap.
        if (c.issue_count == 2)
        {
            EXPECT_EQ(found.front().m_stop_sample.get(), Block) << c.name;
            EXPECT_EQ(found.back().m_start_sample.get(), c.second_start) << c.name;
        }
    }
}

TEST_F(KvGrooveAnalysisTest, ChangeBetweenWarningAndErrorSplitsWidthAndLandOnly)
{
    struct Case
    {
        KvAnalysisParameter parameter;
        float warning;
        float error;
    };
    // The blocks touch, so by distance they would form one issue. The negative value in the middle
    // is an Error and its neighbours are Warnings, which makes three.
    const Case cases[] = {{KvAnalysisParameter::Width, 0.01f, -0.002f}, {KvAnalysisParameter::Land, 0.005f, -0.002f}};
    for (const auto& c : cases)
    {
        m_records.clear();
        for (int g = 0; g < 3; ++g)
        {
            KvAnalysisBlock block = quietBlock(g * Block);
            // The conditional below yields the field itself, not a copy, so the assignment changes
            // the block.
            const float value = g == 1 ? c.error : c.warning;
            (c.parameter == KvAnalysisParameter::Width ? block.min_width : block.min_land) = value;
            m_records.add(block);
        }
        analyseRecords();
        const KvIssueVector& found = issues(c.parameter);
        ASSERT_EQ(found.size(), 3u);
        const KvIssueLevel expected[] = {KvIssueLevel::Warning, KvIssueLevel::Error, KvIssueLevel::Warning};
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(found[i].m_level.get(), expected[i]);
            EXPECT_EQ(found[i].m_start_sample.get(), static_cast<int>(i) * Block);
        }
    }
}

TEST_F(KvGrooveAnalysisTest, JoiningBlocksMoveThePeakOnlyWhenWorse)
{
    // Width errors: the peak value stays 0, so every later width below 0 moves the peak sample.
    const float widths[] = {-0.001f, -0.003f, -0.002f, 0.0f};
    // Velocity warnings: 12, 15, 13.
    const float velocities[] = {12.0f, 15.0f, 13.0f, 11.0f};
    for (int g = 0; g < 4; ++g)
    {
        KvAnalysisBlock block = quietBlock(g * Block);
        block.min_width = widths[g];
        block.max_velocity = velocities[g];
        m_records.add(block);
    }
    analyseRecords();

    ASSERT_EQ(issues(KvAnalysisParameter::Width).size(), 1u);
    const KvIssue& width = issues(KvAnalysisParameter::Width).front();
    // Block 2 holds the last width below 0: 2 * 48 + 1 = 97. The stop at 192 shows that block 3
    // still joined.
    EXPECT_EQ(width.m_peak_sample.get(), 2 * Block + 1);
    EXPECT_EQ(width.m_peak_value.get(), 0.0);
    EXPECT_EQ(width.m_stop_sample.get(), 4 * Block);

    ASSERT_EQ(issues(KvAnalysisParameter::Velocity).size(), 1u);
    const KvIssue& velocity = issues(KvAnalysisParameter::Velocity).front();
    // The peak stays with the 15 of block 1 at 48 + 3 = 51; the later 13 and 11 only push the stop
    // to 192.
    EXPECT_EQ(velocity.m_peak_sample.get(), Block + 3);
    EXPECT_DOUBLE_EQ(velocity.m_peak_value.get(), 15.0);
    EXPECT_NEAR(velocity.m_weight.get(), 15.0 / (10.0 + 0.10000000149011612), 1e-6);
    EXPECT_EQ(velocity.m_stop_sample.get(), 4 * Block);
}

TEST_F(KvGrooveAnalysisTest, PositionsCountFromTheAudioStartAndOutsideBlocksAreSkipped)
{
    // Records count from the groove's start, issues from the audio's start: block 1480 becomes 480
    // and its peak at 1483 becomes 483.
    m_groove.audio_start_sample = 1000;
    KvAnalysisBlock lead_in = quietBlock(952);
    // A width of 0 would be an Error inside the audio, so an empty width list proves that the flag
    // is obeyed. The flag is set by hand because the statistics step does not run here.
    lead_in.min_width = 0.0f;
    lead_in.outside_audio = 1;
    m_records.add(lead_in);
    KvAnalysisBlock inside = quietBlock(1000 + 480);
    inside.max_velocity = 20.0f;
    m_records.add(inside);
    analyseRecords();

    EXPECT_TRUE(issues(KvAnalysisParameter::Width).empty());
    ASSERT_EQ(issues(KvAnalysisParameter::Velocity).size(), 1u);
    const KvIssue& issue = issues(KvAnalysisParameter::Velocity).front();
    EXPECT_EQ(issue.m_start_sample.get(), 480);
    EXPECT_EQ(issue.m_stop_sample.get(), 480 + Block);
    EXPECT_EQ(issue.m_peak_sample.get(), 483);
}

TEST_F(KvGrooveAnalysisTest, RepeatedAndCancelledRunsLeaveNoStaleIssues)
{
    m_groove.audio_start_sample = 960;
    for (int g = 0; g < 200; ++g)
    {
        KvAnalysisBlock block = quietBlock(960 + g * Block);
        // Problems at blocks 0, 50, 100 and 150 have gaps of 49 blocks, well below the 500 of
        // depth, so they form one issue ending at 151 * 48 = 7248.
        if (g % 50 == 0)
            block.max_half_width = 0.1f;
        m_records.add(block);
    }
    analyseRecords();
    ASSERT_EQ(issues(KvAnalysisParameter::Depth).size(), 1u);
    // The same records again: one issue, not two, shows that a run replaces the lists and does not
    // add to them.
    analyseRecords();
    ASSERT_EQ(issues(KvAnalysisParameter::Depth).size(), 1u);
    EXPECT_EQ(issues(KvAnalysisParameter::Depth).front().m_start_sample.get(), 0);
    EXPECT_EQ(issues(KvAnalysisParameter::Depth).front().m_stop_sample.get(), 150 * Block + Block);

    RecordingJob cancelled;
    // The first problem is in block 0, but a cancelled run must leave the lists empty, with
    // neither its own partial issues nor those of the run before.
    cancelled.stopAtProgress(20);
    makeAnalysis().analyseIssues(cancelled.job);
    EXPECT_EQ(m_issues.getIssueCount(), 0);

    // A full run after the cancel finds the same issue again, starting at 0, so the cancel did no
    // harm to the records.
    analyseRecords();
    ASSERT_EQ(issues(KvAnalysisParameter::Depth).size(), 1u);
    EXPECT_EQ(issues(KvAnalysisParameter::Depth).front().m_start_sample.get(), 0);
}

TEST_F(KvGrooveAnalysisTest, CurrentAnalysisDataIsKeptAsItIs)
{
    KvAnalysisBlock block = quietBlock(0);
    block.max_velocity = 20.0f;
    m_records.add(block);
    analyseRecords();
    ASSERT_EQ(issues(KvAnalysisParameter::Velocity).size(), 1u);
    // With the records gone, a real run would find nothing and empty the list. The issue can
    // therefore only survive below if the step leaves the existing data alone.
    m_records.clear();

    {
        // HasAnalysisData without AnalysisNeedsUpdate means the data is current: the step skips
        // its work but still reports 100, so a waiting job finishes.
        ProjectStateDouble state(ProjectStateFlags::HasAnalysisData);
        RecordingJob job;
        makeAnalysis().analyseIssues(job.job);
        EXPECT_EQ(job.job.m_progress_value.load(), 100);
        EXPECT_EQ(issues(KvAnalysisParameter::Velocity).size(), 1u);
    }
    {
        // With both flags set the data is out of date, so the step runs over the empty records and
        // the old issue goes.
        ProjectStateDouble state(ProjectStateFlags::HasAnalysisData | ProjectStateFlags::AnalysisNeedsUpdate);
        analyseRecords();
        EXPECT_EQ(m_issues.getIssueCount(), 0);
    }
}
} // namespace

namespace
{
// Gives the fixture a suite name of its own; the project and its sides come from the base class.
class KvGrooveAnalysisSideTest : public KV::Test::KvGrooveSideTestFixture
{
};

// Bound by side index, the analysis reads that side's groove, the project's
// thresholds and the project sample rate, and writes that side's records and issues.
TEST_F(KvGrooveAnalysisSideTest, SideIndexBindsToTheProjectsSide)
{
    KvGrooveBuffer groove(4 * Block);
    groove.sample_rate = Rate;
    // One revolution is as long as the whole groove, so no sample has a next turn and no land
    // issue can appear beside the width issue.
    groove.samples_per_revolution = 4 * Block;
    groove.audio_start_sample = Block;
    groove.audio_sample_count = 3 * Block;
    // Width 2D = 0.02 mm everywhere: below the 0.025 mm threshold.
    for (int i = 0; i < 4 * Block; ++i)
        groove.setSample(3, i, 0.01f);
    // The groove is moved into side 1 and must not be used here afterwards. The side has to be
    // ready before the analysis is built for its index.
    auto& side = prepareSide(1, std::move(groove));

    RecordingJob job;
    KvGrooveAnalysis analysis(1);
    analysis.calculateStatistics(job.job);
    analysis.analyseIssues(job.job);

    // Side 0 must stay empty; records there would mean that the index was ignored.
    EXPECT_EQ(m_handler.getProjectData().getSideRef(0).getAnalysisBufferRefConst().size(), 0);
    // All four blocks are recorded, including the one before the audio; only the issue step leaves
    // that one out.
    EXPECT_EQ(side.getAnalysisBufferRefConst().size(), 4);
    const auto& width = side.getIssueContainerRef().getIssuesRef().at(KvAnalysisParameter::Width);
    ASSERT_EQ(width.size(), 1u);
    // Blocks 1 to 3 touch and form one issue. Counted from the audio start at 48, it runs from 0
    // to 192 - 48 = 144.
    EXPECT_EQ(width.front().m_start_sample.get(), 0);
    EXPECT_EQ(width.front().m_stop_sample.get(), 3 * Block);
}
} // namespace
