/*
 * Exercises KvGrooveBuffer, which holds four float channels and a double radius per sample, plus
 * the fields start_radius, sample_rate and samples_per_revolution. Samples and fields are written
 * first, processRadius() then turns the pitch channel into radii, and the getters for edges, lands
 * and pitch combine those radii with the channels. makeFixture() runs that sequence on
 * hand-written numbers that several tests share. The later tests cover copying, setSize() and
 * emptyKeepingMemory(), where the rule is that samples which become visible again read zero.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

using KV::Data::KvGrooveBuffer;

namespace
{
// Six samples, two per revolution, hand-filled.
constexpr int kSamples = 6;
// Channel 0, in millimetres. It is subtracted from the left edge, as channel 1 is from the right
// edge, so a positive value moves either edge towards the centre.
const float kLeft[kSamples] = {0.0f, 0.001f, -0.002f, 0.0005f, 0.0f, 0.003f};
const float kRight[kSamples] = {0.0f, -0.001f, 0.001f, 0.0f, 0.002f, -0.001f};
// Samples 2 and 3 differ from the rest, so a width or land computed from the wrong sample gives
// another number.
const float kDepth[kSamples] = {0.02f, 0.02f, 0.025f, 0.03f, 0.02f, 0.02f};
// MD5 (md5sum, Python hashlib) of the four channels' little-endian float
// bytes, hex digests joined, digested again.
const char* const kFixtureHash = "d8385bfce459fff935864679540b74ad";
// Belongs to the fixture after its last depth is changed from 0.02 to 0.021; everything else is as
// for kFixtureHash.
const char* const kFixtureHashDepthChanged = "c5c165ad5e7646b2df6e834d4980aebb";
// Expected for a buffer without samples, whether built with size 0, resized to 0 or emptied with
// its memory kept.
const char* const kEmptyHash = "0910eb5c7b2f40e379f25da76bfd4427";

// Returns a buffer whose radii are already computed: with pitch 0.1 and two samples per revolution
// the radius falls by 0.05 per sample, from 100 at sample 0 to 99.75 at sample 5.
KvGrooveBuffer makeFixture()
{
    KvGrooveBuffer buffer(kSamples);
    for (int i = 0; i < kSamples; ++i)
    {
        buffer.setSample(0, i, kLeft[i]);
        buffer.setSample(1, i, kRight[i]);
        buffer.setSample(2, i, 0.1f);
        buffer.setSample(3, i, kDepth[i]);
    }
    // The radii depend on the start radius and the samples per revolution, so both must be set
    // before processRadius() runs.
    buffer.start_radius = 100.0f;
    buffer.sample_rate = 96000.0;
    buffer.samples_per_revolution = 2;
    buffer.processRadius(0, kSamples);
    return buffer;
}
} // namespace

TEST(KvGrooveBufferTest, ANewBufferIsAllZero)
{
    KvGrooveBuffer buffer(100);
    EXPECT_EQ(buffer.getNumChannels(), 4);
    // 100 samples of four float channels and a double radius.
    EXPECT_EQ(buffer.getSizeInBytes(), 2400);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(buffer.getSample(c, i), 0.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(buffer.getRadiusData()[i], 0.0);
    EXPECT_EQ(buffer.start_radius, 0.0f);
    EXPECT_EQ(buffer.samples_per_revolution, 0);
    EXPECT_EQ(KvGrooveBuffer(0).getHash(), kEmptyHash);
}

TEST(KvGrooveBufferTest, GettersOnAHandFilledFixture)
{
    const auto buffer = makeFixture();
    // radius[m] = 100 - m * 0.1 / 2
    const double p = 0.1f;
    for (int m = 0; m < kSamples; ++m)
        EXPECT_NEAR(buffer.getRadiusData()[m], 100.0 - m * p / 2, 1e-12) << m;
    EXPECT_NEAR(buffer.getRadius(4), 99.8f, 1e-5f);
    // The left edge is radius - left - depth, here 99.929; the right edge is radius - right +
    // depth, at sample 2 giving 99.924.
    EXPECT_NEAR(buffer.getRadiusLeftEdge(1), 99.95 - 0.001 - 0.02, 1e-5);
    EXPECT_NEAR(buffer.getRadiusRightEdge(2), 99.9 - 0.001 + 0.025, 1e-5);
    // At sample 2 the left value -0.002 decides, at sample 4 the right value 0.002, and both give
    // a positive excursion.
    EXPECT_FLOAT_EQ(buffer.getExcursion(2), 0.002f);
    EXPECT_FLOAT_EQ(buffer.getExcursion(4), 0.002f);
    // Right edge minus left edge: the radius cancels, leaving 2 * depth + left - right = 0.05 -
    // 0.003 = 0.047.
    EXPECT_NEAR(buffer.getWidth(2), 2 * 0.025 + (-0.002 - 0.001), 1e-7);
    EXPECT_FLOAT_EQ(buffer.getDepth(3), 0.03f);
    // Up to one revolution the pitch channel, after it the radius fall over one revolution.
    EXPECT_FLOAT_EQ(buffer.getPitch(2), 0.1f);
    // Index 3 is past the first revolution, so this is radius[1] - radius[3] = 99.95 - 99.85.
    EXPECT_NEAR(buffer.getPitch(3), 0.1, 1e-6);
    // Lands: edge of one turn minus the facing edge of its neighbour.
    EXPECT_NEAR(buffer.getLandHubwards(1), (0.1 - 0.001 + 0.0) - 0.02 - 0.03, 1e-6);
    // The same gap of 0.049 as from sample 1, seen from the other side: left edge 99.929 of sample
    // 1 minus right edge 99.88 of sample 3.
    EXPECT_NEAR(buffer.getLandRimwards(3), (0.1 - 0.001 + 0.0) - 0.02 - 0.03, 1e-6);
    EXPECT_NEAR(buffer.getLandHubwards(2), (0.1 + 0.002 + 0.002) - 0.025 - 0.02, 1e-6);
    // 0.001 mm in one sample at 96 kHz: 0.001 * 96000 * 0.7071 / 10 = 6.79 cm/s.
    EXPECT_NEAR(buffer.getStylusVelocityLeft(1), 6.7882, 1e-3);
    EXPECT_NEAR(buffer.getStylusVelocityRight(1), 6.7882, 1e-3);
    // The left value goes from 0.001 to -0.002. The step is negative but the velocity is positive,
    // so the getter reports a magnitude.
    EXPECT_NEAR(buffer.getStylusVelocityLeft(2), 3 * 6.7882, 3e-3);
    // The left step of 0.003 and the right step of 0.002 combine as a root of squares, about 24.48
    // cm/s.
    EXPECT_NEAR(buffer.getStylusVelocityStereo(2), std::sqrt(9e-6 + 4e-6) * 6788.2, 3e-3);
}

TEST(KvGrooveBufferTest, ZeroWallsGiveEdgesAtDepthAndWidthTwiceDepth)
{
    KvGrooveBuffer buffer(3);
    buffer.start_radius = 50.0f;
    buffer.samples_per_revolution = 10;
    // Only the depth is filled. With the pitch left at zero the radius stays at 50 for all three
    // samples.
    juce::FloatVectorOperations::fill(buffer.getWritePointer(3), 0.04f, 3);
    buffer.processRadius(0, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(buffer.getRadiusLeftEdge(i), 50.0f - 0.04f);
        EXPECT_FLOAT_EQ(buffer.getRadiusRightEdge(i), 50.0f + 0.04f);
        EXPECT_FLOAT_EQ(buffer.getWidth(i), 0.08f);
        EXPECT_EQ(buffer.getExcursion(i), 0.0f);
    }
}

TEST(KvGrooveBufferTest, ProcessRadiusIntegratesPitchAndContinuesOverAnAppendedRange)
{
    const int n = 1000;
    const int k = 300;
    const int j = 96;
    KvGrooveBuffer buffer(n);
    buffer.start_radius = 140.0f;
    buffer.samples_per_revolution = j;
    juce::FloatVectorOperations::fill(buffer.getWritePointer(2), 0.06f, n);
    buffer.setSample(2, 0, 123.0f); // the first pitch never enters
    buffer.processRadius(0, n);
    const double p = 0.06f;
    for (int m = 0; m < n; ++m)
        ASSERT_NEAR(buffer.getRadiusData()[m], 140.0 - m * p / j, 1e-10) << m;

    // Copied out before the resize, so the kept radii can be compared exactly without relying on a
    // pointer into the old storage.
    std::vector<double> before(buffer.getRadiusData(), buffer.getRadiusData() + n);
    buffer.setSize(n + k, true);
    EXPECT_EQ(buffer.getNumSamples(), n + k);
    EXPECT_EQ(buffer.getSample(2, n - 1), 0.06f); // kept
    EXPECT_EQ(buffer.getSample(2, n), 0.0f);      // new samples cleared
    juce::FloatVectorOperations::fill(buffer.getWritePointer(2, n), 6.4f, k);
    // Starting past index 0 continues from the radius before the range instead of from
    // start_radius.
    buffer.processRadius(n, k);
    for (int m = 0; m < n; ++m)
        ASSERT_EQ(buffer.getRadiusData()[m], before[static_cast<std::size_t>(m)]);
    // The first pitch of an appended range is skipped too, so the radius repeats once at the seam.
    EXPECT_EQ(buffer.getRadiusData()[n], buffer.getRadiusData()[n - 1]);
    // Only k - 1 = 299 of the new pitches count: the radius falls by 299 * 6.4 / 96, about 19.93
    // mm, from the last old one.
    EXPECT_NEAR(buffer.getRadiusData()[n + k - 1], before.back() - (k - 1) * double(6.4f) / j, 1e-9);
    // One revolution back is index 1203, already inside the appended range, so the old pitch of
    // 0.06 has no part in the result.
    EXPECT_NEAR(buffer.getPitch(n + k - 1), 6.4, 1e-4);
}

TEST(KvGrooveBufferTest, ViolatedPreconditionsAreReportedWithTheirText)
{
    auto buffer = makeFixture();
    KV::Test::KvRecordedAssertions assertions;
    using KV::Test::failingCheck;
    // Index J exists, but there is no previous turn.
    failingCheck("sample_index > samples_per_revolution", [&] { buffer.getLandRimwards(2); });
    EXPECT_EQ(assertions.texts(), std::vector<std::string>{"sample_index > samples_per_revolution"});
    // Sample 4 would need sample 6 as its inner neighbour; with six samples, 3 is the last index
    // that has one.
    failingCheck("sample_index + samples_per_revolution < getNumSamples()", [&] { buffer.getLandHubwards(4); });
    EXPECT_TRUE(assertions.contains("sample_index + samples_per_revolution < getNumSamples()"));
    failingCheck("sample_index >= 0 && sample_index < getNumSamples()", [&] { buffer.getDepth(kSamples); });
    EXPECT_TRUE(assertions.contains("sample_index >= 0 && sample_index < getNumSamples()"));
    // Velocity is a difference to the preceding sample, so sample 0 has none.
    failingCheck("sample_index > 0 && sample_index < getNumSamples()", [&] { buffer.getStylusVelocityStereo(0); });
    EXPECT_TRUE(assertions.contains("sample_index > 0 && sample_index < getNumSamples()"));
    // Index 1 is valid for a velocity, which leaves the rate as the one violated condition.
    buffer.sample_rate = 0.0;
    failingCheck("sample_rate > 0", [&] { buffer.getStylusVelocityLeft(1); });
    EXPECT_TRUE(assertions.contains("sample_rate > 0"));
    // A range past the end is reported and nothing is written.
    const double last = buffer.getRadiusData()[kSamples - 1];
    // 3 + 6 = 9 exceeds the six samples. The last radius is 99.75 beforehand; a range continued
    // from sample 2 would have put 99.8 there, so a stray write would show.
    failingCheck("sample_index + sample_count <= getNumSamples()", [&] { buffer.processRadius(3, kSamples); });
    EXPECT_TRUE(assertions.contains("sample_index + sample_count <= getNumSamples()"));
    EXPECT_EQ(buffer.getRadiusData()[kSamples - 1], last);
}

TEST(KvGrooveBufferTest, HashCoversTheChannelsOnly)
{
    auto buffer = makeFixture();
    EXPECT_EQ(buffer.getHash(), kFixtureHash);

    auto other = makeFixture();
    other.start_radius = 120.0f;
    other.samples_per_revolution = 3;
    // Recomputing makes the radii really differ from the fixture's, so the equal hash shows that
    // they are left out as well as the fields.
    other.processRadius(0, kSamples);
    EXPECT_EQ(other.getHash(), kFixtureHash);

    other.setSample(3, 5, 0.021f);
    EXPECT_EQ(other.getHash(), kFixtureHashDepthChanged);
}

TEST(KvGrooveBufferTest, CopiesAndMovesOwnTheirStorage)
{
    auto original = std::make_unique<KvGrooveBuffer>(makeFixture());
    KvGrooveBuffer copy(*original);
    // Its size differs from the source's six samples, so the assignment has to replace the storage
    // and not just overwrite values.
    KvGrooveBuffer assigned(3);
    assigned = *original;
    // Destroying the source first means that a copy still pointing into its storage would read
    // freed memory below.
    original.reset();
    for (const auto* buffer : {&copy, &assigned})
    {
        EXPECT_EQ(buffer->getHash(), kFixtureHash);
        // The land needs the radii, the channels and samples_per_revolution, so one value shows
        // that all three were copied.
        EXPECT_NEAR(buffer->getLandHubwards(1), 0.049, 1e-6);
        EXPECT_EQ(buffer->samples_per_revolution, 2);
        EXPECT_EQ(buffer->sample_rate, 96000.0);
    }
    KvGrooveBuffer moved(std::move(copy));
    EXPECT_NEAR(moved.getStylusVelocityLeft(1), 6.7882, 1e-3);
    EXPECT_EQ(moved.getRadius(0), 100.0f);
    // Starts with ten samples of its own, which the move must replace: afterwards the size is six.
    KvGrooveBuffer target(10);
    target = std::move(moved);
    EXPECT_EQ(target.getHash(), kFixtureHash);
    EXPECT_EQ(target.getNumSamples(), kSamples);
    // An empty buffer moved in clears the groove.
    target = KvGrooveBuffer(0);
    EXPECT_EQ(target.getNumSamples(), 0);
    EXPECT_EQ(target.getSizeInBytes(), 0);
}

// A groove grows by its lead-out and is laid out again in the same memory:
// kept samples stay, every sample that becomes visible again reads zero.
TEST(KvGrooveBufferTest, ResizingKeepsOrClearsAndNeverShowsStaleSamples)
{
    KvGrooveBuffer buffer = makeFixture();
    buffer.setSize(kSamples + 1000, true);
    ASSERT_EQ(buffer.getNumSamples(), kSamples + 1000);
    for (int i = 0; i < kSamples; ++i)
    {
        EXPECT_EQ(buffer.getSample(0, i), kLeft[i]);
        EXPECT_EQ(buffer.getSample(3, i), kDepth[i]);
    }
    // The radii are kept along with the channels, without another processRadius() call.
    EXPECT_EQ(buffer.getRadius(kSamples - 1), makeFixture().getRadius(kSamples - 1));
    for (int c = 0; c < 4; ++c)
        for (int i = kSamples; i < kSamples + 1000; ++i)
            ASSERT_EQ(buffer.getSample(c, i), 0.0f) << c << " " << i;
    for (int i = kSamples; i < kSamples + 1000; ++i)
        ASSERT_EQ(buffer.getRadiusData()[i], 0.0);

    // Shrink, write past the new end through a regrown view, shrink and grow
    // again: the re-exposed tail is cleared.
    buffer.setSize(3, true);
    EXPECT_EQ(buffer.getSample(1, 2), kRight[2]);
    buffer.setSize(5, true);
    EXPECT_EQ(buffer.getSample(1, 3), 0.0f);
    EXPECT_EQ(buffer.getSample(0, 4), 0.0f);
    // Leaves a non-zero value at index 4. Shrinking to 4 hides it, and growing back to 5 must not
    // bring it back.
    buffer.setSample(2, 4, 7.0f);
    buffer.setSize(4, true);
    buffer.setSize(5, true);
    EXPECT_EQ(buffer.getSample(2, 4), 0.0f);

    // Without keeping, everything reads zero, whether the memory is reused or not.
    for (const int size : {5, 2, 5000})
    {
        // Gives each round something to clear. Index 1 is valid every time because the sizes
        // before the three calls are 5, 5 and 2.
        buffer.setSample(3, 1, 1.0f);
        buffer.setSize(size, false);
        ASSERT_EQ(buffer.getNumSamples(), size);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_EQ(buffer.getSample(c, i), 0.0f) << size;
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(buffer.getRadiusData()[i], 0.0);
    }

    // A copy of a grown buffer owns its own samples.
    KvGrooveBuffer copy(buffer);
    copy.setSample(0, 0, 1.0f);
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);

    buffer.setSize(0, false);
    EXPECT_EQ(buffer.getNumSamples(), 0);
    EXPECT_EQ(buffer.getSizeInBytes(), 0);
    // With no samples the radius pointer is null, so callers must go by the sample count before
    // reading through it.
    EXPECT_EQ(buffer.getRadiusData(), nullptr);
    EXPECT_EQ(buffer.getHash(), kEmptyHash);
}

// A groove emptied for a new layout keeps its memory for one of about the
// same length and gives it back for a much shorter one; either way every
// sample of the new groove reads zero.
TEST(KvGrooveBufferTest, EmptyingKeepsTheMemoryForAGrooveOfAboutTheSameLength)
{
    constexpr int old_size = 1000;
    const struct
    {
        // Starting from a capacity of 1000, a size of 900 reuses the block and the capacity stays
        // 1000, while 500 and 1200 each get a block of exactly their size. Where between 500 and
        // 900 the reuse begins is not fixed here.
        int size;
        bool same_memory;
        int capacity;
    } cases[] = {{old_size, true, old_size}, {900, true, old_size}, {500, false, 500}, {1200, false, 1200}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        KvGrooveBuffer buffer(old_size);
        // The values run from 1 to 1000 and are never zero, so any sample left over from the old
        // groove can be counted.
        for (int channel = 0; channel < KvGrooveBuffer::kNumChannels; ++channel)
            for (int i = 0; i < old_size; ++i)
                buffer.setSample(channel, i, 1.0f + static_cast<float>(i));
        buffer.start_radius = 100.0f;
        buffer.samples_per_revolution = 10;
        // These steep pitches drive the radii from 100 to below zero, passing from 1.1 to -3.4
        // without hitting zero, so stale radii are detectable too.
        buffer.processRadius(0, old_size);
        const float* old_depth = buffer.getReadPointer(KvGrooveBuffer::kDepth);

        buffer.emptyKeepingMemory();
        EXPECT_EQ(buffer.getNumSamples(), 0);
        EXPECT_EQ(buffer.getSizeInBytes(), 0);
        EXPECT_EQ(buffer.getHash(), kEmptyHash);
        EXPECT_EQ(buffer.getCapacity(), old_size);

        // The decision to reuse or replace the memory falls here, not when the buffer is emptied.
        buffer.setSize(c.size, false);
        ASSERT_EQ(buffer.getNumSamples(), c.size);
        EXPECT_EQ(buffer.getCapacity(), c.capacity);
        // The pointer is only compared, never read, as its block may be gone. Other cases do not
        // demand a different address, because an allocator may hand out the same one again.
        if (c.same_memory)
        {
            EXPECT_EQ(buffer.getReadPointer(KvGrooveBuffer::kDepth), old_depth);
        }
        // Counting leftovers gives one failure per case instead of one per sample.
        int stale = 0;
        for (int channel = 0; channel < KvGrooveBuffer::kNumChannels; ++channel)
            for (int i = 0; i < c.size; ++i)
                stale += buffer.getSample(channel, i) != 0.0f ? 1 : 0;
        for (int i = 0; i < c.size; ++i)
            stale += buffer.getRadiusData()[i] != 0.0 ? 1 : 0;
        EXPECT_EQ(stale, 0);
    }
}
