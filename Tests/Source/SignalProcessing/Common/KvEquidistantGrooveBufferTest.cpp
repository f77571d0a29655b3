/*
 * Checks the conversion of a groove sampled in time into points spaced 0.003 mm apart along its
 * length. Each point carries the left edge radius, the right edge radius and the angle, in
 * channels 0 to 2. The tests build a spiral with makeSpiral, mostly add walls (channels 0 and 1)
 * and depth (channel 3), and then construct the points from the finished groove. Expected values
 * come from closed formulas or from a slow reference search.
 */
#include "SignalProcessing/Common/KvEquidistantGrooveBuffer.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using KV::Data::KvEquidistantGrooveBuffer;
using KV::Data::KvGrooveBuffer;

constexpr double TwoPi = 6.283185307179586;
// 2π rounded to single precision, about 1.7e-7 above TwoPi. The angle wraps at this value;
// wrapping at TwoPi would be off by more than the 1e-9 tolerance after the first turn.
constexpr double TwoPiSingle = 6.2831854820251465;

// A spiral groove: constant pitch from the start radius, walls and depth set
// per sample by the caller.
KvGrooveBuffer makeSpiral(int samples, int per_revolution, float start_radius, float pitch)
{
    KvGrooveBuffer groove(samples);
    groove.samples_per_revolution = per_revolution;
    groove.start_radius = start_radius;
    groove.sample_rate = 96000.0;
    for (int i = 0; i < samples; ++i)
        groove.setSample(2, i, pitch);
    // Runs last because the radius follows from the pitch channel and the settings above.
    groove.processRadius(0, samples);
    return groove;
}

TEST(KvEquidistantGrooveBufferTest, ConstantRadiusGivesThePointCountAndWrappingAngle)
{
    // r = 10 mm, 50 samples per turn: each sample adds 2π·10/50 mm of groove.
    const int samples = 200;
    const double radius = 10.0;
    KvGrooveBuffer groove = makeSpiral(samples, 50, static_cast<float>(radius), 0.0f);
    for (int i = 0; i < samples; ++i)
    {
        groove.setSample(0, i, 0.01f);
        groove.setSample(1, i, -0.02f);
        groove.setSample(3, i, 0.03f);
    }
    const KvEquidistantGrooveBuffer points(groove);

    // Sample 0 lies at length zero, so 200 samples span 199 steps: 250.07 mm, or 83,356.9
    // spacings, cut to 83,356.
    const double length = (samples - 1) * TwoPi * radius / 50.0;
    ASSERT_EQ(points.getNumChannels(), 3);
    ASSERT_EQ(points.getNumSamples(), static_cast<int>(length / 0.003)); // 83,356 points
    EXPECT_EQ(points.getNumSamples(), 83356);

    const double step = 0.003 / radius;
    int wraps = 0;
    for (int k = 0; k < points.getNumSamples(); ++k)
    {
        // Depth widens the groove to both sides and the wall values are subtracted: 10 - 0.03 -
        // 0.01 = 9.96 on the left, 10 + 0.03 + 0.02 = 10.05 on the right.
        ASSERT_NEAR(points.getSample(0, k), radius - 0.03 - 0.01, 1e-7);
        ASSERT_NEAR(points.getSample(1, k), radius + 0.03 + 0.02, 1e-7);
        const double a = points.getSample(2, k);
        ASSERT_GE(a, 0.0);
        ASSERT_LT(a, TwoPiSingle);
        // The angle already includes the point's own step, hence k + 1: point 0 is at 0.0003 rad,
        // not at zero.
        const double expected = std::fmod((k + 1) * step, TwoPiSingle);
        ASSERT_NEAR(a, expected, 1e-9) << k;
        // The angle only falls where it wraps, so each drop counts one full turn.
        if (k > 0 && a < points.getSample(2, k - 1))
            ++wraps;
    }
    EXPECT_EQ(wraps, static_cast<int>(points.getNumSamples() * step / TwoPiSingle));
    EXPECT_EQ(wraps, 3);
}

TEST(KvEquidistantGrooveBufferTest, FirstPointIsGrooveSampleZero)
{
    KvGrooveBuffer groove = makeSpiral(64, 16, 60.0f, 0.2f);
    // The differing periods make neighbouring samples unlike, so a first point taken from or
    // blended with sample 1 would show.
    for (int i = 0; i < 64; ++i)
    {
        groove.setSample(0, i, 0.001f * static_cast<float>(i % 5));
        groove.setSample(1, i, -0.002f * static_cast<float>(i % 3));
        groove.setSample(3, i, 0.04f + 0.001f * static_cast<float>(i % 7));
    }
    const KvEquidistantGrooveBuffer points(groove);
    ASSERT_GT(points.getNumSamples(), 0);
    const double r0 = groove.getRadiusData()[0];
    EXPECT_DOUBLE_EQ(points.getSample(0, 0), (r0 - groove.getSample(3, 0)) - groove.getSample(0, 0));
    EXPECT_DOUBLE_EQ(points.getSample(1, 0), (groove.getSample(3, 0) + r0) - groove.getSample(1, 0));
    // One spacing divided by the radius at sample 0, since the first step is already counted.
    EXPECT_DOUBLE_EQ(points.getSample(2, 0), 0.003 / r0);
}

// A naive reference: the whole length table, then a fresh search per point.
TEST(KvEquidistantGrooveBufferTest, MatchesANaiveReferenceAndNeverReadsPastTheLastSample)
{
    const int samples = 300;
    KvGrooveBuffer groove = makeSpiral(samples, 37, 75.0f, 1.5f);
    for (int i = 0; i < samples; ++i)
    {
        groove.setSample(0, i, 0.02f * std::sin(0.3f * static_cast<float>(i)));
        groove.setSample(1, i, 0.015f * std::cos(0.2f * static_cast<float>(i)));
        groove.setSample(3, i, 0.05f);
    }
    const KvEquidistantGrooveBuffer points(groove);

    const double* r = groove.getRadiusData();
    // Length at each groove sample; the arc leading to sample i uses the radius at i, not the mean
    // of both ends.
    std::vector<double> len(samples, 0.0);
    for (int i = 1; i < samples; ++i)
        len[i] = len[i - 1] + r[i] * (TwoPi / 37);
    const int n = static_cast<int>(len[samples - 1] / 0.003);
    ASSERT_EQ(points.getNumSamples(), n);
    for (int k = 0; k < n; k += 97)
    {
        const double t = k * 0.003;
        // Finds the first sample whose length reaches t. Starting at 1 keeps j - 1 valid, and for
        // t = 0 the search stops at once with position 0.
        int j = 1;
        while (len[j] < t && j < samples - 1)
            ++j;
        // Fractional sample position: a quarter of the way from sample 4 to sample 5 gives j = 5
        // and x = 4.25, so i = 4 and f = 0.25. As t stays below the total length, i + 1 never
        // passes the last sample.
        const double x = (t - len[j - 1]) / (len[j] - len[j - 1]) + (j - 1);
        const int i = static_cast<int>(std::floor(x));
        const double f = x - i;
        auto at = [&](auto value) { return value(i) + f * (value(i + 1) - value(i)); };
        const double radius = at([&](int s) { return r[s]; });
        const double left = at([&](int s) { return static_cast<double>(groove.getSample(0, s)); });
        const double depth = at([&](int s) { return static_cast<double>(groove.getSample(3, s)); });
        ASSERT_NEAR(points.getSample(0, k), (radius - depth) - left, 1e-9) << k;
    }
    // The last point lies within the groove's last interval.
    EXPECT_GE(points.getSample(0, n - 1), groove.getRadiusLeftEdge(samples - 1) - 1e-3);
}

// Far along the groove a single-precision target length would repeat or jump
// by whole float steps (here up to ±0.0005 mm at 10 m); in double precision
// the radius still falls by the same amount from point to point.
TEST(KvEquidistantGrooveBufferTest, SpacingHoldsFarAlongTheGroove)
{
    const int per_revolution = 64;
    const float pitch = 0.5f;
    KvGrooveBuffer groove = makeSpiral(1100, per_revolution, 100.0f, pitch);
    const KvEquidistantGrooveBuffer points(groove);
    const int n = points.getNumSamples();
    ASSERT_GT(n * 0.003, 10000.0) << "past 8192 mm a float step is 0.00098 mm";

    // d(radius)/d(length) = −pitch / (2π r); over one point that is the step.
    for (int k = n - 2000; k < n - 1; ++k)
    {
        const double r = points.getSample(0, k);
        const double expected_step = -0.003 * pitch / (TwoPi * r);
        const double step = points.getSample(0, k + 1) - r;
        // The step is only about 2.6e-6 mm. A target length off by 0.0005 mm would change it by
        // some 16%, far beyond the 2% allowed.
        ASSERT_NEAR(step, expected_step, 0.02 * std::abs(expected_step)) << k;
    }
}

TEST(KvEquidistantGrooveBufferTest, ShortOrUnrevolvedGroovesGiveNoPoints)
{
    EXPECT_EQ(KvEquidistantGrooveBuffer(KvGrooveBuffer(0)).getNumSamples(), 0);
    // A single sample has no length, so no spacing fits.
    EXPECT_EQ(KvEquidistantGrooveBuffer(makeSpiral(1, 16, 50.0f, 0.1f)).getNumSamples(), 0);
    const KvEquidistantGrooveBuffer two(makeSpiral(2, 16, 50.0f, 0.0f));
    // Two samples are the shortest groove with a length: one step of 19.63 mm gives 6544 points.
    EXPECT_EQ(two.getNumSamples(), static_cast<int>(50.0 * TwoPi / 16 / 0.003));
    EXPECT_EQ(two.getNumChannels(), 3);
}
} // namespace
