#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Layout/KvGrooveProfiles.h"

#include "KvCutDepthReference.h"

namespace
{
using KV::Data::KvGrooveBuffer;
using KV::SignalProcessing::KvGrooveProfiles;
using KV::SignalProcessing::KvLandPredictionWeights;


std::vector<float> channel(const KvGrooveBuffer& groove, int c)
{
    const float* data = groove.getReadPointer(c);
    return {data, data + groove.getNumSamples()};
}

// Deterministic wall excursions with the occasional large peak, so the
// controllers have deficits to react to.
void fillWalls(KvGrooveBuffer& groove, double amplitude)
{
    std::uint32_t state = 12345u;
    auto next = [&state]()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    };
    for (int i = 0; i < groove.getNumSamples(); ++i)
    {
        const double peak = (i % 37 == 0) ? 4.0 : 1.0;
        groove.getWritePointer(KvGrooveBuffer::kLeft)[i] = static_cast<float>(amplitude * peak * next());
        groove.getWritePointer(KvGrooveBuffer::kRight)[i] = static_cast<float>(amplitude * next());
    }
}

// ---------------------------------------------------------------------------
// Ramped writers. At 40 Hz the fade lasts round(40 / 10) = 4 samples.

struct RampCase
{
    std::string name;
    std::function<void(KvGrooveProfiles&)> write;
    int channel;
    float prefill;
    std::vector<float> expected; // whole buffer of 8 samples
};

TEST(KvGrooveProfilesTest, RampedWritersGiveTheHandWorkedProfiles)
{
    const float _ = 0.1f; // prefill, untouched
    const std::vector<RampCase> cases{
        // 6 samples, both fades of 4 overlap and multiply: in [0 .25 .5 .75 1 1], out [.75 .5 .25 0] from the end.
        {"setDepth both fades", [](auto& p) { p.setDepth(1, 6, true, true, 1.0); }, KvGrooveBuffer::kDepth, _,
         {_, 0.0f, 0.25f, 0.375f, 0.375f, 0.25f, 0.0f, _}},
        {"setDepth no fades", [](auto& p) { p.setDepth(2, 3, false, false, 0.5); }, KvGrooveBuffer::kDepth, _,
         {_, _, 0.5f, 0.5f, 0.5f, _, _, _}},
        // Shorter than a fade: the ramp spans the range, v[i] = value * i / count.
        {"addDepth short fade-in", [](auto& p) { p.addDepth(0, 3, true, false, 0.3); }, KvGrooveBuffer::kDepth, _,
         {_, 0.2f, 0.3f, _, _, _, _, _}},
        {"addPitch fade-out", [](auto& p) { p.addPitch(3, 5, false, true, 0.4); }, KvGrooveBuffer::kPitch, _,
         {_, _, _, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}},
        // From the previous sample's pitch (0.1) to 1.5 in four steps of 0.35.
        {"setPitch fade-in from previous", [](auto& p) { p.setPitch(1, 6, true, false, 1.5); }, KvGrooveBuffer::kPitch, _,
         {_, 0.1f, 0.45f, 0.8f, 1.15f, 1.5f, 1.5f, _}},
        {"setPitch fade-in at start 0", [](auto& p) { p.setPitch(0, 5, true, false, 0.8); }, KvGrooveBuffer::kPitch, _,
         {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, _, _, _}},
        // Lead-out form: from the previous pitch, falling to 0 on the last sample.
        {"setPitch both fades", [](auto& p) { p.setPitch(2, 6, true, true, 1.5); }, KvGrooveBuffer::kPitch, _,
         {_, _, 0.1f, 0.45f, 0.8f * 0.75f, 1.15f * 0.5f, 1.5f * 0.25f, 0.0f}},
        // Ranges reaching outside the buffer write only their inside part,
        // with the ramp of the whole range ([0 .125 .125 0] starting at -2).
        {"range before the start", [](auto& p) { p.addDepth(-2, 4, true, true, 1.0); }, KvGrooveBuffer::kDepth, _,
         {_ + 0.125f, _, _, _, _, _, _, _}},
        {"range past the end", [](auto& p) { p.setDepth(6, 100, false, false, 2.0); }, KvGrooveBuffer::kDepth, _,
         {_, _, _, _, _, _, 2.0f, 2.0f}},
        {"empty range", [](auto& p) { p.setPitch(3, 0, true, true, 2.0); }, KvGrooveBuffer::kPitch, _, {_, _, _, _, _, _, _, _}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvGrooveBuffer groove(8);
        for (int i = 0; i < 8; ++i)
            groove.getWritePointer(c.channel)[i] = c.prefill;
        KvGrooveProfiles profiles(groove, 40.0, 10);
        c.write(profiles);
        const auto written = channel(groove, c.channel);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(written[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)], 1e-6) << i;
    }
}

// ---------------------------------------------------------------------------
// Depth limiter. The reference follows the written steps sample by sample;
// the depth of the cut is half the width at the surface: D + (L - R) / 2.
// A plan rises for c samples, stays for h and one more, and returns to 0
// over H, so the sample H ahead gets its end value times min(1, (c + h) / H).
// Over the first half revolution of the range nothing before it has planned:
// the offset starts at the largest deficit there and stays for H samples.
// Over the last half revolution of the range nothing lies ahead: the plans
// made before run on.

void referenceLimitDepth(std::vector<float>& depth, const std::vector<float>& left, const std::vector<float>& right,
                         int start, int count, double floor, int half)
{
    auto cut = [&](int t) { return depth[std::size_t(t)] + 0.5 * static_cast<double>(left[std::size_t(t)] - right[std::size_t(t)]); };
    double o = 0.0, k = 0.0;
    int c = 0, h = 0;
    double opening = 0.0;
    for (int t = start; t < start + std::min(half, count); ++t)
        opening = std::max(opening, floor - cut(t));
    if (opening > 0.0001)
    {
        // Stays for h samples and one more: H in all.
        o = opening;
        h = half - 1;
    }
    for (int i = 0; i < count; ++i)
    {
        const auto s = static_cast<std::size_t>(start + i);
        const int t = start + i + half;
        if (i < count - half)
        {
            const double reached = (o + c * k) * std::min(1.0, double(c + h) / half);
            const double needed = floor - cut(t);
            if (needed - reached > 0.0001)
            {
                const double rising = k > 0.0 ? k : 0.0;
                if (needed - o >= rising * half)
                {
                    // A new rise to what is needed, H samples on.
                    k = (needed - o) / half;
                    c = half;
                    h = 0;
                }
                else
                {
                    // The steeper rise runs on until it gets there, then stays.
                    int reach = 0;
                    while (rising > 0.0 && o + reach * rising < needed)
                        ++reach;
                    c = std::max(k > 0.0 ? c : 0, reach);
                    k = rising;
                    h = half - c;
                }
            }
        }
        if (c > 0)
        {
            o += k;
            --c;
        }
        else if (h > 0)
            --h;
        else
        {
            k = -o / half;
            c = half;
        }
        depth[s] = static_cast<float>(depth[s] + o);
    }
}

TEST(KvGrooveProfilesTest, DepthLimiterFollowsTheStepByStepReference)
{
    // 20 Hz and 10 samples per revolution: H = 5.
    KvGrooveBuffer groove(200);
    fillWalls(groove, 0.01);
    KvGrooveProfiles profiles(groove, 20.0, 10);
    profiles.setDepth(0, 200, false, false, 0.025);
    auto left = channel(groove, KvGrooveBuffer::kLeft), right = channel(groove, KvGrooveBuffer::kRight), depth = channel(groove, KvGrooveBuffer::kDepth);

    referenceLimitDepth(depth, left, right, 30, 150, 0.02, 5);
    ASSERT_TRUE(profiles.limitDepth(30, 150, 0.02));
    EXPECT_EQ(channel(groove, KvGrooveBuffer::kDepth), depth);
    EXPECT_EQ(channel(groove, KvGrooveBuffer::kLeft), left);
}

TEST(KvGrooveProfilesTest, DepthLimiterLeavesAnUndisturbedGrooveAlone)
{
    KvGrooveBuffer groove(100);
    KvGrooveProfiles profiles(groove, 20.0, 10);
    profiles.setDepth(0, 100, false, false, 0.025);
    // A deficit of 0.0001 mm is ignored.
    ASSERT_TRUE(profiles.limitDepth(0, 100, 0.0251));
    for (const float d : channel(groove, KvGrooveBuffer::kDepth))
        EXPECT_FLOAT_EQ(d, 0.025f);
}

// Narrow passages of either wall, one at a time: the depth of the cut,
// measured as half of the buffer's own width, stays at or above the floor.
TEST(KvGrooveProfilesTest, DepthLimiterKeepsTheCutAtTheFloorByTheBuffersOwnWidth)
{
    for (const int wall : {KvGrooveBuffer::kLeft, KvGrooveBuffer::kRight})
    {
        SCOPED_TRACE(wall == KvGrooveBuffer::kLeft ? "left wall" : "right wall");
        const int revolution = 1800; // 1 kHz at 1.8 s per revolution
        const int size = 20 * revolution;
        KvGrooveBuffer groove(size);
        float* excursion = groove.getWritePointer(wall);
        // Raised-cosine bursts of 40 ms, 0.03 mm, three revolutions apart,
        // each narrowing the groove: the left wall moving rimwards, or the
        // right wall moving hubwards.
        const double sign = wall == KvGrooveBuffer::kLeft ? -1.0 : 1.0;
        for (int burst = 1; burst < 18; burst += 3)
            for (int i = 0; i < 40; ++i)
                excursion[burst * revolution + i] =
                    static_cast<float>(sign * 0.03 * 0.5 * (1.0 - std::cos(2.0 * 3.141592653589793 * i / 40.0)));

        KvGrooveProfiles profiles(groove, 1000.0, revolution);
        profiles.setDepth(0, size, false, false, 0.025);
        const double floor = 0.02;
        ASSERT_TRUE(profiles.limitDepth(0, size, floor));

        double lowest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < size; ++i)
            lowest = std::min(lowest, 0.5 * static_cast<double>(groove.getWidth(i)));
        EXPECT_GE(lowest, floor - 0.0002);
        // Where nothing narrows the groove, the limiter has returned to the basic depth.
        EXPECT_FLOAT_EQ(groove.getDepth(100), 0.025f);
    }
}

// Short narrowing pulses close together (six of 40 samples within 2000, half a
// revolution being 3600), one in the return of an earlier one, and clusters
// in the first half revolution of the range, which nothing before it plans
// for, and running into its last: from the first sample up to the end of the
// range, D + (L - R) / 2 is nowhere short of the floor by more than the
// 0.0001 mm the limiter ignores (and a float's rounding at these depths),
// and the offset nowhere larger than the largest shortfall.
TEST(KvGrooveProfilesTest, DepthLimiterHoldsTheFloorUnderClusteredPulses)
{
    const int revolution = 7200, half = 3600;
    const int size = 12 * revolution;
    const double basic = 0.03, floor = 0.025;
    struct Pulse
    {
        int at;
        double amplitude; // mm the cut loses at the pulse's middle
    };
    auto cluster = [](int first, std::vector<double> amplitudes, int spacing = 350)
    {
        std::vector<Pulse> pulses;
        for (std::size_t j = 0; j < amplitudes.size(); ++j)
            pulses.push_back({first + static_cast<int>(j) * spacing, amplitudes[j]});
        return pulses;
    };
    struct ClusterCase
    {
        std::string name;
        std::vector<Pulse> pulses;
    };
    const std::vector<ClusterCase> cases{
        {"six equal", cluster(4 * revolution, {0.012, 0.012, 0.012, 0.012, 0.012, 0.012})},
        {"six falling", cluster(4 * revolution, {0.012, 0.011, 0.010, 0.009, 0.008, 0.007})},
        {"six rising", cluster(4 * revolution, {0.007, 0.008, 0.009, 0.010, 0.011, 0.012})},
        {"mixed, 200 apart", cluster(4 * revolution, {0.006, 0.012, 0.004, 0.010, 0.012, 0.008}, 200)},
        {"one in the return of another", {{4 * revolution, 0.012}, {4 * revolution + 5000, 0.010}}},
        {"inside the first half revolution", cluster(0, {0.012, 0.010, 0.012, 0.008, 0.012, 0.011})},
        {"out of the first half revolution", cluster(half - 1000, {0.008, 0.012, 0.010, 0.012, 0.012, 0.009})},
        {"into the last half revolution", cluster(size - half - 1000, {0.012, 0.012, 0.012, 0.012, 0.012, 0.012})},
        {"inside the last half revolution", cluster(size - 2500, {0.012, 0.010, 0.012, 0.008, 0.012, 0.011})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvGrooveBuffer groove(size);
        float* left = groove.getWritePointer(KvGrooveBuffer::kLeft);
        float* right = groove.getWritePointer(KvGrooveBuffer::kRight);
        for (const auto& pulse : c.pulses)
            for (int i = 0; i < 40; ++i)
            {
                // Anti-phase: the walls close in on each other by twice the loss.
                const double v = pulse.amplitude * 0.5 * (1.0 - std::cos(2.0 * 3.141592653589793 * (i + 0.5) / 40.0));
                left[pulse.at + i] = static_cast<float>(left[pulse.at + i] - v);
                right[pulse.at + i] = static_cast<float>(right[pulse.at + i] + v);
            }
        KvGrooveProfiles profiles(groove, 4000.0, revolution);
        profiles.setDepth(0, size, false, false, basic);
        ASSERT_TRUE(profiles.limitDepth(0, size, floor));

        const float* depth = groove.getReadPointer(KvGrooveBuffer::kDepth);
        const auto shallowest = KV::Test::shallowestCut(depth, left, right, 0, size);
        EXPECT_GE(shallowest.depth, floor - 0.0001 - 1e-8) << "at sample " << shallowest.at;
        // Never deeper than the largest shortfall needs (give or take one
        // step of the steepest rise, shortfall / H): a deeper cut costs room.
        double largest_shortfall = 0.0, largest_offset = 0.0;
        for (int t = 0; t < size; ++t)
        {
            largest_shortfall = std::max(largest_shortfall, floor - (basic + 0.5 * (static_cast<double>(left[t]) - right[t])));
            largest_offset = std::max(largest_offset, static_cast<double>(depth[t]) - basic);
        }
        EXPECT_LE(largest_offset, largest_shortfall * (1.0 + 1.0 / half) + 1e-8);
    }
}

// ---------------------------------------------------------------------------
// Pitch control. The reference follows the written steps sample by sample;
// outside the buffer nothing is cut (all channels 0).

void referenceControlPitch(const KvGrooveBuffer& groove, std::vector<float>& pitch, int s, int n, double min_land,
                           int revolution, const KvLandPredictionWeights& weights)
{
    const int half = revolution / 2;
    const auto left = channel(groove, KvGrooveBuffer::kLeft), right = channel(groove, KvGrooveBuffer::kRight), depth = channel(groove, KvGrooveBuffer::kDepth);
    const int size = groove.getNumSamples();
    auto at = [size](const std::vector<float>& v, long i) { return i >= 0 && i < size ? v[std::size_t(i)] : 0.0f; };
    const float jf = static_cast<float>(revolution);

    double sigma = 0.0;
    if (s > half && revolution >= 2)
        for (int k = s - half; k <= s - 1; ++k)
            sigma += pitch[std::size_t(k)] / jf;
    double p = s > 0 ? pitch[std::size_t(s - 1)] : 0.0;
    int c = -half;
    double m = -std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n - half - 1; ++i)
    {
        const long b = s + i - half, a = s + i + half;
        const float outer = at(left, b) + at(depth, b);
        const float inner = weights.weighted
                                ? at(right, a) * static_cast<float>(weights.lateral)
                                      - at(depth, a) * static_cast<float>(weights.vertical)
                                : at(right, a) - at(depth, a);
        const double land = 0.5 * p + sigma + inner - outer;
        if (min_land > land)
        {
            p = p + 2 * (min_land - land);
            c = half;
            m = -std::numeric_limits<double>::infinity();
        }
        else if (c > 0)
        {
        }
        else if (c < -half)
        {
            p = p + m;
            c = 0;
            m = -std::numeric_limits<double>::infinity();
        }
        else
            m = std::max(min_land - land, m);
        c = c - 1;
        pitch[std::size_t(s + i)] = static_cast<float>(p);
        sigma = sigma - at(pitch, b) / jf + p / revolution;
    }
    for (int k = std::max(0, s + n - half); k < s + n && k < size; ++k)
        pitch[std::size_t(k)] = static_cast<float>(p);
}

TEST(KvGrooveProfilesTest, PitchControlFollowsTheStepByStepReferenceInBothForms)
{
    struct Form
    {
        std::string name;
        KvLandPredictionWeights weights;
    };
    const std::vector<Form> forms{{"common", {}},
                                  {"offsets 0 dB", KvLandPredictionWeights::fromOffsets(0.0, 0.0)},
                                  {"offsets -3/+2 dB", KvLandPredictionWeights::fromOffsets(-3.0, 2.0)},
                                  {"offsets off", KvLandPredictionWeights::fromOffsets(-100.0, -120.0)}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.name);
        KvGrooveBuffer groove(300);
        fillWalls(groove, 0.01);
        KvGrooveProfiles profiles(groove, 20.0, 10);
        profiles.setDepth(0, 300, false, false, 0.025);
        profiles.setPitch(0, 40, false, false, 1.2);
        auto expected = channel(groove, KvGrooveBuffer::kPitch);

        referenceControlPitch(groove, expected, 40, 250, 0.01, 10, form.weights);
        ASSERT_TRUE(profiles.controlPitch(40, 250, 0.01, form.weights));
        EXPECT_EQ(channel(groove, KvGrooveBuffer::kPitch), expected);
    }
}

TEST(KvGrooveProfilesTest, OffsetWeightsAreDecibelsAndVanishAtMinus100)
{
    const auto weights = KvLandPredictionWeights::fromOffsets(6.0, -100.0);
    EXPECT_TRUE(weights.weighted);
    EXPECT_NEAR(weights.lateral, 1.9952623149688795, 1e-12);
    EXPECT_EQ(weights.vertical, 0.0);
    EXPECT_EQ(KvLandPredictionWeights::fromOffsets(0.0, 0.0).lateral, 1.0);
}

TEST(KvGrooveProfilesTest, PitchControlOverSilenceSettlesAtTwiceTheDepthPlusTheLand)
{
    // From a lead-in pitch of 1.2 mm the pitch drops at the end of the first
    // window to 2 * 0.025 + 0.01 and stays there.
    const int revolution = 10;
    KvGrooveBuffer groove(400);
    KvGrooveProfiles profiles(groove, 20.0, revolution);
    profiles.setDepth(0, 400, false, false, 0.025);
    profiles.setPitch(0, 50, false, false, 1.2);
    ASSERT_TRUE(profiles.controlPitch(50, 350, 0.01, {}));
    const auto pitch = channel(groove, KvGrooveBuffer::kPitch);
    EXPECT_FLOAT_EQ(pitch[50], 1.2f);
    for (std::size_t i = 200; i < 400; ++i)
        EXPECT_NEAR(pitch[i], 0.06f, 1e-6) << i;
}

TEST(KvGrooveProfilesTest, PitchControlRaisesByTwiceTheDeficitHoldsAndLowersAgain)
{
    const int revolution = 10, half = 5;
    KvGrooveBuffer groove(200);
    KvGrooveProfiles profiles(groove, 20.0, revolution);
    profiles.setDepth(0, 200, false, false, 0.025);
    profiles.setPitch(0, 50, false, false, 0.06);
    // One excursion of the turn ahead makes the predicted land fall short by 0.02 mm.
    const int ahead = 100;
    groove.getWritePointer(KvGrooveBuffer::kRight)[ahead] = -0.02f;
    ASSERT_TRUE(profiles.controlPitch(50, 150, 0.01, {}));
    const auto pitch = channel(groove, KvGrooveBuffer::kPitch);
    const int here = ahead - half;
    EXPECT_NEAR(pitch[std::size_t(here - 1)], 0.06f, 1e-6);
    EXPECT_NEAR(pitch[std::size_t(here)], 0.06f + 2 * 0.02f, 1e-6);
    for (int i = here; i <= here + half; ++i)
        EXPECT_NEAR(pitch[std::size_t(i)], 0.10f, 1e-6) << i;
    EXPECT_NEAR(pitch[199], 0.06f, 1e-5);
}

TEST(KvGrooveProfilesTest, ControllersStayInsideTheBufferForRangesNearItsEnds)
{
    // A program shorter than half a revolution at the very start, and ranges
    // running past the end: nothing is read or written outside (ASan).
    const int revolution = 10;
    KvGrooveBuffer groove(12);
    fillWalls(groove, 0.01);
    KvGrooveProfiles profiles(groove, 20.0, revolution);
    profiles.setDepth(0, 12, false, false, 0.025);
    EXPECT_TRUE(profiles.controlPitch(0, 3, 0.01, {}));
    EXPECT_TRUE(profiles.controlPitch(2, 40, 0.01, {}));
    EXPECT_TRUE(profiles.limitDepth(-3, 40, 0.02));
    for (const float p : channel(groove, KvGrooveBuffer::kPitch))
        EXPECT_TRUE(std::isfinite(p));
}

TEST(KvGrooveProfilesTest, ControllersStopWithinARevolutionOfACancel)
{
    const int revolution = 10;
    KvGrooveBuffer groove(1000);
    int checks = 0;
    KvGrooveProfiles profiles(groove, 20.0, revolution, [&checks]() { return ++checks >= 3; });
    profiles.setDepth(0, 1000, false, false, 0.025);
    EXPECT_FALSE(profiles.controlPitch(0, 1000, 0.01, {}));
    EXPECT_EQ(checks, 3);
    // The pitch was written for three revolutions and no further.
    EXPECT_NE(groove.getReadPointer(KvGrooveBuffer::kPitch)[29], 0.0f);
    EXPECT_EQ(groove.getReadPointer(KvGrooveBuffer::kPitch)[30], 0.0f);
    checks = 0;
    EXPECT_FALSE(profiles.limitDepth(0, 1000, 0.02));
    EXPECT_EQ(checks, 3);
}
} // namespace
