#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_TrackProcessing.h"

namespace
{
using KV::Test::AutomatedTest::KvAutomatedTestCases_TrackProcessing;
using namespace KV::Data;
using units::frequency::hertz_t;
using units::KV::level::pseudo_dB_t;
using units::dimensionless::scalar_t;

class KvAutomatedTestCases_TrackProcessingTest : public KV::Test::KvProjectDataTestEnvironment
{
};

// The deletion of the forward test on a model of the project: a side that
// loses its last track goes, unless it is the only one.
int KvTrackProcessingTestSidesLeftByModel(int sides, int tracks_per_side)
{
    std::deque<int> project(static_cast<std::size_t>(sides), tracks_per_side);
    for (int c = 0; c < static_cast<int>(project.size()); ++c)
    {
        const int n = project[static_cast<std::size_t>(c)];
        for (int i = 0; i < n; ++i)
        {
            --project.front();
            if (project.front() == 0 && project.size() > 1)
                project.pop_front();
        }
    }
    return static_cast<int>(project.size());
}
} // namespace

// Of four sides (the default maximum) the first two go and two are left;
// other counts as the model of the project gives them.
TEST_F(KvAutomatedTestCases_TrackProcessingTest, ForwardDeletionLeavesTheSecondHalf)
{
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}};
    for (const auto& [sides, left] : cases)
    {
        SCOPED_TRACE(sides);
        EXPECT_EQ(KvAutomatedTestCases_TrackProcessing::getSidesLeftAfterForwardDeletion(sides), left);
        EXPECT_EQ(KvTrackProcessingTestSidesLeftByModel(sides, 3), left);
    }
}

// The default gain range of -24 to +24 dB gives 49 passes in 1 dB steps.
TEST_F(KvAutomatedTestCases_TrackProcessingTest, GainSweepPasses)
{
    struct Case
    {
        double minimum;
        double maximum;
        int passes;
    };
    for (const auto& c : std::vector<Case>{{-24.0, 24.0, 49}, {-12.0, 12.0, 25}, {0.0, 0.0, 1}, {-3.0, 2.5, 6}})
    {
        SCOPED_TRACE(c.minimum);
        const auto values = KvAutomatedTestCases_TrackProcessing::getGainSweepValues(pseudo_dB_t(c.minimum), pseudo_dB_t(c.maximum));
        ASSERT_EQ(static_cast<int>(values.size()), c.passes);
        for (int i = 0; i < c.passes; ++i)
            EXPECT_DOUBLE_EQ(values[static_cast<std::size_t>(i)].to<double>(), c.minimum + i);
    }

    // A value outside the gain item's range is refused and the item keeps its value.
    KvAudioEffectsContainer effects;
    const auto gain = effects.getEffect<KvEffectId::Gain, KvAudioEffectGain>();
    KvAutomatedTestCases_TrackProcessing::setGain(effects, pseudo_dB_t(-24.0));
    EXPECT_DOUBLE_EQ(gain->AudioGain.get().to<double>(), -24.0);
    KvAutomatedTestCases_TrackProcessing::setGain(effects, pseudo_dB_t(30.0));
    EXPECT_DOUBLE_EQ(gain->AudioGain.get().to<double>(), -24.0);
    KvAutomatedTestCases_TrackProcessing::setGain(effects, pseudo_dB_t(7.0));
    EXPECT_DOUBLE_EQ(gain->AudioGain.get().to<double>(), 7.0);
}

// The slope walks its pool 12, 24, 36, 48 and wraps; a value the pool does
// not hold goes to the first entry; a value a rounding away counts as equal.
TEST_F(KvAutomatedTestCases_TrackProcessingTest, SelectNextPoolValueWraps)
{
    KvAudioEffectLowPass low_pass;
    struct Case
    {
        double current;
        double next;
    };
    const std::vector<Case> cases = {{12.0, 24.0}, {24.0, 36.0}, {36.0, 48.0}, {48.0, 12.0}, {24.0 * (1.0 + 1e-16), 36.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.current);
        low_pass.FilterSlope.getValueRefForDocument() = pseudo_dB_t(c.current);
        KvAutomatedTestCases_TrackProcessing::selectNextPoolValue(low_pass.FilterSlope);
        EXPECT_DOUBLE_EQ(low_pass.FilterSlope.get().to<double>(), c.next);
    }

    low_pass.FilterSlope.getValueRefForDocument() = pseudo_dB_t(30.0);
    KvAutomatedTestCases_TrackProcessing::selectNextPoolValue(low_pass.FilterSlope);
    EXPECT_DOUBLE_EQ(low_pass.FilterSlope.get().to<double>(), 12.0);
}

// 200 passes, f = 0 ... 19900. Each item takes f * (max - min) / 20000 when
// its range accepts it and otherwise keeps its last value; the filters stay
// enabled, the slopes step on every pass, the gain is left alone.
TEST_F(KvAutomatedTestCases_TrackProcessingTest, FilterSweepPasses)
{
    const auto sweep = KvAutomatedTestCases_TrackProcessing::getFilterSweepValues();
    ASSERT_EQ(sweep.size(), 200u);
    for (std::size_t i = 0; i < sweep.size(); ++i)
        ASSERT_EQ(sweep[i], static_cast<int>(i) * 100);

    // An item's range and the value it holds, as the model expects it.
    struct Expected
    {
        std::string name;
        double minimum;
        double maximum;
        double value;
        std::function<double(const KvAudioEffectsContainer&)> read;
    };
    KvAudioEffectsContainer effects;
    const auto low_pass = effects.getEffect<KvEffectId::LowPass, KvAudioEffectLowPass>();
    const auto high_pass = effects.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>();
    const auto low_shelf = effects.getEffect<KvEffectId::LowShelf, KvAudioEffectLowShelf>();
    const auto high_shelf = effects.getEffect<KvEffectId::HighShelf, KvAudioEffectHighShelf>();
    const auto elliptic = effects.getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>();
    const auto gain = effects.getEffect<KvEffectId::Gain, KvAudioEffectGain>();
    std::vector<Expected> items = {
        {"low-pass frequency", 1000, 20000, low_pass->Frequency.get().to<double>(), [&](auto&) { return low_pass->Frequency.get().to<double>(); }},
        {"high-pass frequency", 10, 1000, high_pass->Frequency.get().to<double>(), [&](auto&) { return high_pass->Frequency.get().to<double>(); }},
        {"low-shelf frequency", 20, 1000, low_shelf->Frequency.get().to<double>(), [&](auto&) { return low_shelf->Frequency.get().to<double>(); }},
        {"low-shelf gain", -12, 12, low_shelf->AudioGain.get().to<double>(), [&](auto&) { return low_shelf->AudioGain.get().to<double>(); }},
        {"low-shelf Q", 0.2, 0.7, low_shelf->FilterQ.get().to<double>(), [&](auto&) { return low_shelf->FilterQ.get().to<double>(); }},
        {"high-shelf frequency", 1000, 20000, high_shelf->Frequency.get().to<double>(), [&](auto&) { return high_shelf->Frequency.get().to<double>(); }},
        {"high-shelf gain", -12, 12, high_shelf->AudioGain.get().to<double>(), [&](auto&) { return high_shelf->AudioGain.get().to<double>(); }},
        {"high-shelf Q", 0.2, 0.7, high_shelf->FilterQ.get().to<double>(), [&](auto&) { return high_shelf->FilterQ.get().to<double>(); }},
        {"elliptic frequency", 20, 300, elliptic->Frequency.get().to<double>(), [&](auto&) { return elliptic->Frequency.get().to<double>(); }},
    };
    const double gain_before = gain->AudioGain.get().to<double>();
    const std::vector<double> slopes = {12, 24, 36, 48};
    std::size_t low_slope = 0;
    std::size_t high_slope = 0;
    for (std::size_t k = 0; k < slopes.size(); ++k)
    {
        if (slopes[k] == low_pass->FilterSlope.get().to<double>())
            low_slope = k;
        if (slopes[k] == high_pass->FilterSlope.get().to<double>())
            high_slope = k;
    }
    std::vector<int> refused(items.size(), 0);

    for (const int f : sweep)
    {
        KvAutomatedTestCases_TrackProcessing::applyFilterSweep(effects, f);
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            auto& item = items[i];
            const double scaled = f * (item.maximum - item.minimum) / 20000.0;
            if (scaled >= item.minimum && scaled <= item.maximum)
                item.value = scaled;
            else
                ++refused[i];
            ASSERT_NEAR(item.read(effects), item.value, 1e-9 * std::max(1.0, std::fabs(item.value))) << item.name << " at f = " << f;
        }
        low_slope = (low_slope + 1) % slopes.size();
        high_slope = (high_slope + 1) % slopes.size();
        ASSERT_EQ(low_pass->FilterSlope.get().to<double>(), slopes[low_slope]) << f;
        ASSERT_EQ(high_pass->FilterSlope.get().to<double>(), slopes[high_slope]) << f;
        for (const auto kind : {KvEffectId::LowPass, KvEffectId::HighPass, KvEffectId::LowShelf, KvEffectId::HighShelf, KvEffectId::Elliptic})
            ASSERT_TRUE(effects.getEffectBase(kind)->EffectEnabled.get()) << f;
    }
    EXPECT_DOUBLE_EQ(gain->AudioGain.get().to<double>(), gain_before);

    // The worked example: a range of 1000 Hz to 20000 Hz refuses the sweep
    // values 0 to 1000 (f = 0 ... 1000, eleven passes) and accepts 1100 and above.
    EXPECT_EQ(refused[0], 11);
    EXPECT_EQ(refused[5], 11);
    // After as many passes as the pool has values the slope is back where it was.
    EXPECT_EQ(sweep.size() % slopes.size(), 0u);
}
