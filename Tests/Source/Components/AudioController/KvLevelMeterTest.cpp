#include "Components/AudioController/KvLevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using KV::Audio::KvLevelMeter;

namespace
{
std::vector<float> sine(double amplitude, double hertz, double rate, int count)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hertz * i / rate));
    return samples;
}

// A steady sine of amplitude A reads about A (the smoothing settles at 4A/3π,
// the read gain is 2.3565).
TEST(KvLevelMeter, SteadySineReadsItsAmplitude)
{
    for (const double amplitude : {1.0, 0.5, 0.1})
    {
        KvLevelMeter meter;
        meter.prepare(44100.0);
        const auto samples = sine(amplitude, 1000.0, 44100.0, 44100);
        for (int start = 0; start + 512 <= 44100; start += 512)
            meter.process(samples.data() + start, 512);
        EXPECT_NEAR(meter.readVU(), amplitude, 0.02 * amplitude) << amplitude;
    }
}

// A read starts a new maximum: the next read shows only what came after.
TEST(KvLevelMeter, ReadStartsANewMaximum)
{
    KvLevelMeter meter;
    meter.prepare(1000.0);
    const std::vector<float> loud(400, 1.0f);
    const std::vector<float> silence(400, 0.0f);
    meter.process(loud.data(), 400);
    const float first = meter.readVU();
    meter.process(silence.data(), 400);
    const float second = meter.readVU();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(second, first);
    meter.reset();
    EXPECT_EQ(meter.readVU(), 0.0f);
    EXPECT_EQ(meter.readPeakHold(), 0.0f);
}

// The held peak stays for two seconds of processed samples after it was last
// raised, then falls by 0.97 per block.
TEST(KvLevelMeter, PeakHoldsTwoSecondsThenFalls)
{
    const double rate = 1000.0;
    const int block = 100;
    KvLevelMeter meter;
    meter.prepare(rate);
    const std::vector<float> loud(400, 1.0f);
    const std::vector<float> silence(static_cast<std::size_t>(block), 0.0f);
    meter.process(loud.data(), 400);
    meter.readVU();
    float expected = meter.readPeakHold();
    ASSERT_GT(expected, 0.0f);
    // Reference: 2 * rate samples of hold from the last rise, counted down by
    // each block before the comparison; the fall starts below zero.
    int counter = static_cast<int>(2 * rate);
    int held_blocks = 0;
    int falls = 0;
    for (int b = 1; b <= 40; ++b)
    {
        meter.process(silence.data(), block);
        // The meter display reads the VU level every block, which starts a new maximum.
        meter.readVU();
        counter -= block;
        const float now = meter.readPeakHold();
        if (now > expected)
        {
            // The smoothing was still rising at the start of the silence.
            expected = now;
            counter = static_cast<int>(2 * rate);
            continue;
        }
        if (counter < 0)
        {
            expected *= 0.97f;
            ++falls;
        }
        else
        {
            ++held_blocks;
        }
        ASSERT_FLOAT_EQ(now, expected) << "block " << b;
    }
    EXPECT_GE(held_blocks, 20);
    EXPECT_GT(falls, 10);
}

// Only complete groups of four samples are measured.
TEST(KvLevelMeter, TrailingSamplesOfABlockAreNotMeasured)
{
    struct Case
    {
        std::vector<float> block;
        std::vector<float> same_as;
    };
    const std::vector<Case> cases{
        {{0.5f, 0.5f, 0.5f, 0.5f, 9.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0.5f, 0.5f, 0.5f, 0.5f, 9.0f, 9.0f, 9.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{9.0f, 9.0f, 9.0f}, {}},
    };
    for (const auto& c : cases)
    {
        KvLevelMeter a;
        KvLevelMeter b;
        a.prepare(48000.0);
        b.prepare(48000.0);
        a.process(c.block.data(), static_cast<int>(c.block.size()));
        b.process(c.same_as.data(), static_cast<int>(c.same_as.size()));
        EXPECT_EQ(a.readVU(), b.readVU()) << c.block.size();
    }
}
// A single sample beyond full scale is told, whatever the level reads, also
// as the last of a block; a read starts anew and so does a reset.
TEST(KvLevelMeter, ASampleBeyondFullScaleIsToldOnce)
{
    struct Case
    {
        const char* name;
        std::vector<float> block;
        bool clipped;
    };
    const std::vector<Case> cases{
        {"quiet", {0.1f, -0.1f, 0.1f, -0.1f}, false},
        {"full scale is not beyond it", {1.0f, -1.0f, 0.0f, 0.0f}, false},
        {"one spike in quiet audio", {0.01f, 0.01f, -1.0001f, 0.01f}, true},
        {"the trailing sample", {0.0f, 0.0f, 0.0f, 0.0f, 1.5f}, true},
    };
    for (const auto& c : cases)
    {
        KvLevelMeter meter;
        meter.prepare(48000.0);
        meter.process(c.block.data(), static_cast<int>(c.block.size()));
        EXPECT_EQ(meter.readClipped(), c.clipped) << c.name;
        EXPECT_FALSE(meter.readClipped()) << c.name << ": read once";
        EXPECT_LT(meter.readVU(), 1.4125f) << c.name << ": the level alone shows no over";
    }
    KvLevelMeter meter;
    meter.prepare(48000.0);
    const std::vector<float> spike{0.0f, 2.0f, 0.0f, 0.0f};
    meter.process(spike.data(), 4);
    meter.reset();
    EXPECT_FALSE(meter.readClipped());
}
} // namespace
