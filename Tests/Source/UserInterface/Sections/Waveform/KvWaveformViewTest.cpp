#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "UserInterface/Sections/Waveform/KvWaveformView.h"

namespace
{
using KV::UI::KvWaveformView;

// Every row of the step table, at its bound and just above it.
TEST(KvWaveformViewTest, GridStepFollowsTheVisibleDuration)
{
    struct Case
    {
        double seconds;
        double step;
        int subdivisions;
    };
    const std::vector<Case> cases{
        {0.0, 0.001, 2},  {0.008, 0.001, 2}, {0.0081, 0.002, 2}, {0.016, 0.002, 2}, {0.04, 0.005, 5},
        {0.05, 0.01, 2},  {0.16, 0.02, 2},   {0.4, 0.05, 5},     {0.8, 0.1, 2},     {1.6, 0.2, 2},
        {1.7, 0.5, 5},    {4.0, 0.5, 5},     {8.0, 1.0, 2},      {16.0, 2.0, 2},    {32.0, 5.0, 5},
        {64.0, 10.0, 2},  {180.0, 30.0, 5},  {600.0, 60.0, 2},   {1200.0, 120.0, 2}, {1201.0, 300.0, 5},
        {1e9, 300.0, 5},
    };
    for (const auto& c : cases)
    {
        const auto step = KvWaveformView::gridStep(c.seconds);
        EXPECT_DOUBLE_EQ(step.step_seconds, c.step) << c.seconds;
        EXPECT_EQ(step.subdivisions, c.subdivisions) << c.seconds;
    }
}

// Ticks against a loop written from the rules: the last grid time at or
// before the view start, then a step on (cut to a whole sample) while inside
// the view.
TEST(KvWaveformViewTest, TicksFallOnTheGridTimesInsideTheView)
{
    struct Case
    {
        int start;
        int visible;
        double rate;
        double width;
    };
    const std::vector<Case> cases{
        {0, 57600000, 48000.0, 1176.0},       // 20 minutes: 120 s grid
        {3129600, 76800, 48000.0, 1176.0},    // 1.6 s from 65.2 s: 0.2 s grid
        {3129600, 81600, 48000.0, 1176.0},    // 1.7 s: 0.5 s grid
        {123457, 441, 44100.0, 1176.0},       // 10 ms
        {0, 1, 96000.0, 1176.0},              // one sample
        {57599999, 1, 48000.0, 1176.0},       // the last sample of 20 minutes
    };
    for (const auto& c : cases)
    {
        const double scale = c.width / c.visible;
        const auto ticks = KvWaveformView::ticks(c.start, c.visible, c.rate, scale, 7);
        const auto step = KvWaveformView::gridStep(c.visible / c.rate);
        std::vector<int> expected_samples;
        const double per_step = c.rate * step.step_seconds;
        // The first tick on the grid, each next one a step later, cut to a whole sample.
        for (double t = std::nearbyint(std::floor(c.start / c.rate / step.step_seconds) * per_step);
             t < static_cast<double>(c.start) + c.visible; t = std::trunc(t + per_step))
            expected_samples.push_back(static_cast<int>(t));
        ASSERT_EQ(ticks.major_sample, expected_samples) << c.start << " " << c.visible;
        ASSERT_EQ(ticks.minor_x.size(), ticks.major_x.size() * static_cast<std::size_t>(step.subdivisions));
        for (std::size_t i = 0; i < ticks.major_x.size(); ++i)
        {
            const double x = (expected_samples[i] - static_cast<double>(c.start)) * scale + 7.0;
            EXPECT_NEAR(ticks.major_x[i], x, 0.5 + 1e-9);
            EXPECT_EQ(ticks.minor_x[i * step.subdivisions], ticks.major_x[i]);
        }
    }
}

// The 20-minute view at 1176 px: a major line every 120 s, i.e. every
// 117.6 px, and one minor line halfway.
TEST(KvWaveformViewTest, TwentyMinutesGiveTenMajorLinesAtTheirPixels)
{
    const auto ticks = KvWaveformView::ticks(0, 57600000, 48000.0, 1176.0 / 57600000, 7);
    const std::vector<int> expected{7, 125, 242, 360, 477, 595, 713, 830, 948, 1065};
    EXPECT_EQ(ticks.major_x, expected);
    ASSERT_EQ(ticks.minor_x.size(), 20u);
    EXPECT_EQ(ticks.minor_x[1], 7 + 59);
}

TEST(KvWaveformViewTest, NoTicksWithoutRateOrView)
{
    EXPECT_TRUE(KvWaveformView::ticks(0, 1000, -1.0, 1.0, 7).major_x.empty());
    EXPECT_TRUE(KvWaveformView::ticks(0, 0, 48000.0, INFINITY, 7).major_x.empty());
}

// A rate below 1 kHz makes the 1 ms step shorter than a sample; the tick
// loop must still end.
TEST(KvWaveformViewTest, TicksEndWhenAStepIsShorterThanASample)
{
    std::promise<std::size_t> done;
    auto result = done.get_future();
    std::thread(
        [&done]
        {
            const auto ticks = KvWaveformView::ticks(0, 4, 500.0, 1176.0 / 4, 7);
            done.set_value(ticks.major_x.size());
        })
        .detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the tick loop does not end";
    EXPECT_GE(result.get(), 1u);
}

// The visible length never drops below one sample of a side that has one,
// so no scale becomes infinite.
TEST(KvWaveformViewTest, VisibleLengthStaysWithinOneAndTheSide)
{
    struct Case
    {
        int total;
        double zoom;
        int expected;
    };
    const std::vector<Case> cases{
        {0, 0.0, 0},          {0, 1.0, 0},           {1, 0.0, 1},          {1, 1.0, 1},
        {49999, 0.0, 1},      {49999, 1.0, 49999},   {50000, 0.0, 1},      {150000, 0.0, 2},
        {250000, 0.0, 2},     {350000, 0.0, 4},      {57600000, 0.0, 576}, {57600000, 1.0, 57600000},
        {57600000, 0.5, 182147}, {2147483647, 1.0, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvWaveformView::visibleSamples(c.total, c.zoom), c.expected) << c.total << " " << c.zoom;
}

TEST(KvWaveformViewTest, RoundingGoesToEvenAndSaturates)
{
    EXPECT_EQ(KvWaveformView::roundToInt(2.5), 2);
    EXPECT_EQ(KvWaveformView::roundToInt(3.5), 4);
    EXPECT_EQ(KvWaveformView::roundToInt(-2.5), -2);
    EXPECT_EQ(KvWaveformView::roundToInt(NAN), 0);
    EXPECT_EQ(KvWaveformView::roundToInt(INFINITY), 2147483647);
    EXPECT_EQ(KvWaveformView::truncateToInt(-7.9), -7);
    EXPECT_EQ(KvWaveformView::clampStart(-5, 100, 10), 0);
    EXPECT_EQ(KvWaveformView::clampStart(95, 100, 10), 90);
    EXPECT_EQ(KvWaveformView::clampStart(5, 0, 0), 0);
}
} // namespace
