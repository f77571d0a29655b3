/*
 * Checks how KvColourMap turns groove width, depth, land and velocity into colours through one
 * lookup table per parameter. The tables are built from the project settings, which needs the
 * project data lock. The tests therefore edit the settings under a write lock and trigger a
 * rebuild by constructing the map, calling generateMaps or posting a settings message. A rebuild
 * that misses the lock keeps the old tables and is retried from the message loop, so those tests
 * must release the lock and pump the loop before they look again.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsMessages.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "Utilities/KvAssertUtils.h"

namespace
{
using KV::Data::KvAnalysisParameter;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::UI::KvColourMap;
using Rgb = KvColourMap::RgbColour;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

constexpr float inf = std::numeric_limits<float>::infinity();

// Takes doubles on the 0 to 255 scale, so that midpoints between two colours such as 46.5 can be
// written exactly.
Rgb bytes(double r, double g, double b)
{
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0)};
}
// These three are the gradient at 0, 0.5 and 1. The quarter points used below are plain averages
// of neighbours: for red at 0.25, (0 + 93) / 2 = 46.5.
const Rgb low = bytes(0, 64, 121);
const Rgb mid = bytes(93, 223, 125);
const Rgb high = bytes(228, 18, 83);

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, float tolerance = 1e-5f)
{
    // The tolerance applies to each channel separately on the 0 to 1 scale. One byte step is about
    // 0.0039, so the 0.002 used at some scale ends is roughly half a step. A NaN channel fails
    // every comparison and so never counts as near.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r * 255 << ", " << actual.g * 255 << ", " << actual.b * 255
                                         << ") instead of (" << expected.r * 255 << ", " << expected.g * 255 << ", "
                                         << expected.b * 255 << ") / 255";
}

class KvColourMapTest : public KV::Test::KvUITest
{
protected:
    // Edits the project settings under a write try-lock, as a settings dialog would.
    void editSettings(const std::function<void(KV::Data::KvProjectSettings&)>& edit)
    {
        // The lock is a local, so it is given up on return, and a rebuild started afterwards can
        // take it. If the try-lock fails, ASSERT_TRUE leaves only this function: the edit is
        // skipped and the test goes on with a recorded failure.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        edit(lock.getAccess().getProjectSettings());
    }

    static void setMm(KV::Data::KvMillimetreRangeItem& item, double mm)
    {
        ASSERT_TRUE(item.set(units::length::millimeter_t(mm), ChangeOptions::None, ChangeSource::Setter));
    }
};

TEST_F(KvColourMapTest, InitialMetricSettingsGiveTheTablesAndTheirEnds)
{
    KvColourMap map;
    // width 0.025-0.05 mm, depth 0.025-0.075 mm: the running sum gives 1025
    // entries; land 0.01-0.02 mm and velocity 0-10 cm/s 1024.
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Width).size(), 1025u);
    // The depth scale starts at half the basic width, here 0.05 / 2 = 0.025 mm.
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Depth).size(), 1025u);
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Land).size(), 1024u);
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Velocity).size(), 1024u);

    // Width and land run from the high colour at their minimum to the low colour at their maximum,
    // while depth and velocity run the other way. Values beyond either end take the colour of that
    // end.
    EXPECT_TRUE(near(map.getWidthColour(0.025f), high));
    EXPECT_TRUE(near(map.getWidthColour(0.0f), high));
    EXPECT_TRUE(near(map.getWidthColour(0.05f), low, 0.002f));
    EXPECT_TRUE(near(map.getWidthColour(1.0f), map.getTable(KvAnalysisParameter::Width).back()));
    EXPECT_TRUE(near(map.getDepthColour(0.025f), low));
    EXPECT_TRUE(near(map.getDepthColour(0.01f), low));
    EXPECT_TRUE(near(map.getDepthColour(0.075f), high, 0.002f));
    EXPECT_TRUE(near(map.getLandColour(0.01f), high));
    EXPECT_TRUE(near(map.getLandColour(0.02f), low, 0.002f));
    EXPECT_TRUE(near(map.getVelocityColour(-1.0f), low));
    EXPECT_TRUE(near(map.getVelocityColour(5.0f), mid));
    // A value at max gives index 1024: the last entry of the shorter table too.
    EXPECT_TRUE(near(map.getVelocityColour(10.0f), map.getTable(KvAnalysisParameter::Velocity)[1023]));
    // A quarter and three quarters along the scales.
    EXPECT_TRUE(near(map.getVelocityColour(2.5f), bytes(46.5, 143.5, 123.0), 1e-4f));
    EXPECT_TRUE(near(map.getVelocityColour(7.5f), bytes(160.5, 120.5, 104.0), 1e-4f));
    // 0.04375 mm lies (0.04375 - 0.025) / 0.025 = 0.75 along the width scale. That scale is
    // reversed, so the colour is the one at 0.25 of the gradient.
    EXPECT_TRUE(near(map.getWidthColour(0.04375f), bytes(46.5, 143.5, 123.0), 1e-4f));
}

TEST_F(KvColourMapTest, GradientPositions)
{
    KvColourMap map;
    const struct
    {
        float t;
        Rgb expected;
    } cases[] = {{0.0f, low}, {0.25f, bytes(46.5, 143.5, 123.0)}, {0.5f, mid},
                 {0.75f, bytes(160.5, 120.5, 104.0)}, {1.0f, high}};
    for (const auto& c : cases)
        EXPECT_TRUE(near(map.getGradientColour(c.t), c.expected)) << "t = " << c.t;
}

TEST_F(KvColourMapTest, TheIndexRoundsHalvesToEven)
{
    // The settings are changed before the map is made, so its constructor already builds the
    // tables for 0 to 16 cm/s. One entry is then 1/64 cm/s, which floats hold exactly, so the
    // halves below are true ties.
    editSettings([](auto& settings) {
        ASSERT_TRUE(settings.m_analysis_settings.m_stylus_velocity_warning_threshold.set(
            units::velocity::centimeters_per_second_t(16.0), ChangeOptions::None, ChangeSource::Setter));
    });
    KvColourMap map;
    const auto& table = map.getTable(KvAnalysisParameter::Velocity);
    ASSERT_GT(table.size(), 4u);
    // 16 / 1024 = 0.015625 per entry: 2.5 and 3.5 entries.
    EXPECT_TRUE(near(map.getVelocityColour(0.0390625f), table[2], 0.0f));
    // The two ties together pin the rule: 2.5 goes to 2, where rounding up would give 3, and 3.5
    // goes to 4, where truncation would give 3.
    EXPECT_TRUE(near(map.getVelocityColour(0.0546875f), table[4], 0.0f));
    // If neighbouring entries were equal, the exact matches above could not tell one index from
    // another.
    EXPECT_FALSE(near(table[2], table[3], 0.0f));
}

TEST_F(KvColourMapTest, DegenerateRangesHoldOneHighEntry)
{
    editSettings([](auto& settings) {
        setMm(settings.m_analysis_settings.m_land_width_warning_threshold, 0.0);
        // Half the basic width above the depth threshold: the depth range is inverted.
        setMm(settings.m_layout_settings.m_groove_settings.m_basic_width, 0.12);
        // Half of 0.12 is 0.06, which is more than 0.05, so the depth scale would end before it
        // starts.
        setMm(settings.m_analysis_settings.m_groove_depth_warning_threshold, 0.05);
    });
    KvColourMap map;
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Land).size(), 1u);
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Depth).size(), 1u);
    // The values lie below, inside and above the former scales, and the non-finite ones join them:
    // with a single entry, every lookup has to land on index 0.
    for (float value : {-1.0f, 0.0f, 0.01f, 0.06f, 1.0f, inf, -inf, std::nanf("")})
    {
        EXPECT_TRUE(near(map.getLandColour(value), high)) << value;
        EXPECT_TRUE(near(map.getDepthColour(value), high)) << value;
    }

    editSettings([](auto& settings) {
        // The width scale spans from the warning threshold to the basic width. With both at 0.05
        // it has no extent.
        setMm(settings.m_layout_settings.m_groove_settings.m_basic_width, 0.05);
        setMm(settings.m_analysis_settings.m_groove_width_warning_threshold, 0.05);
    });
    // The map already exists and the message loop does not run here, so the rebuild has to be
    // asked for directly.
    map.generateMaps();
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Width).size(), 1u);
    EXPECT_TRUE(near(map.getWidthColour(0.03f), high));
}

// Non-finite values give the nearer end and never an index outside the
// table: NaN and -infinity the first entry, +infinity the last.
TEST_F(KvColourMapTest, NonFiniteValuesGiveAnEndOfTheScale)
{
    KvColourMap map;
    const struct
    {
        KvAnalysisParameter parameter;
        std::function<Rgb(float)> lookup;
    } scales[] = {{KvAnalysisParameter::Width, [&](float v) { return map.getWidthColour(v); }},
                  {KvAnalysisParameter::Depth, [&](float v) { return map.getDepthColour(v); }},
                  {KvAnalysisParameter::Land, [&](float v) { return map.getLandColour(v); }},
                  {KvAnalysisParameter::Velocity, [&](float v) { return map.getVelocityColour(v); }}};
    for (const auto& scale : scales)
    {
        // The reference stays usable for the three checks because nothing rebuilds the tables
        // inside the loop.
        const auto& table = map.getTable(scale.parameter);
        EXPECT_TRUE(near(scale.lookup(std::nanf("")), table.front(), 0.0f)) << KV::Enum::name(scale.parameter);
        EXPECT_TRUE(near(scale.lookup(-inf), table.front(), 0.0f)) << KV::Enum::name(scale.parameter);
        EXPECT_TRUE(near(scale.lookup(inf), table.back(), 0.0f)) << KV::Enum::name(scale.parameter);
    }
    // Land +infinity (no inner turn) is the wide, harmless end.
    EXPECT_TRUE(near(map.getLandColour(inf), low, 0.002f));
}

// Another thread holds the write lock: the rebuild is no fault (no failed
// check) and the tables stay as they were, the lookups go on working, and the
// rebuild is tried again once the lock is free.
TEST_F(KvColourMapTest, AFailedTryLockKeepsTheTablesUntilTheRetry)
{
    KvColourMap map;
    ASSERT_EQ(map.getTable(KvAnalysisParameter::Land).size(), 1024u);
    // The edit needs the write lock itself, so it comes before the other holder takes it. The map
    // still has its old tables afterwards, and a land table of one entry is the sign that a later
    // rebuild has read the new setting.
    editSettings([](auto& settings) { setMm(settings.m_analysis_settings.m_land_width_warning_threshold, 0.0); });

    // Created before the missed rebuild, so that a check failing inside it would be recorded.
    KV::Test::KvFailedCheckRecorder failed_checks;
    {
        // The inner block ends the hold before the loop is pumped, otherwise the retry would miss
        // the lock as well.
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        map.generateMaps();
        EXPECT_EQ(map.getTable(KvAnalysisParameter::Land).size(), 1024u);
        EXPECT_TRUE(near(map.getLandColour(0.01f), high));
        EXPECT_TRUE(near(map.getVelocityColour(5.0f), mid));
    }
    EXPECT_TRUE(failed_checks.expressions().empty());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&map] { return map.getTable(KvAnalysisParameter::Land).size() == 1u; }))
        << "the missed rebuild is tried again";
}

// A retry still queued when the map goes away does nothing.
TEST_F(KvColourMapTest, ARetryAfterTheMapIsGoneDoesNothing)
{
    {
        // Locals are destroyed in reverse order: the writer frees the lock first, then the map
        // goes with its retry still pending. A retry that ran later would find the lock free and
        // would reach for a map that no longer exists.
        auto map = std::make_unique<KvColourMap>();
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        map->generateMaps();
    }
    // Pumping for five retry delays gives the queued retry time to come due. There is no
    // expectation to check; the test passes when the loop gets through this without a fault.
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(5 * KV::UI::KvBusyProjectRetry::retry_delay_ms));
}

// A colour map made while the lock is held elsewhere starts without tables
// and answers with the low colour until it can build them.
TEST_F(KvColourMapTest, WithoutTablesTheLookupsGiveTheLowColour)
{
    // The lock is taken before the map is made, so the build in the constructor is the one that
    // misses it.
    KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    std::unique_ptr<KvColourMap> map;
    KV::Util::KvTemporaryAssertionModeChanger mode(KV::Util::KvAssertionControl::AssertionMode::AssertionsEnabled);
    map = std::make_unique<KvColourMap>();
    EXPECT_TRUE(map->getTable(KvAnalysisParameter::Width).empty());
    // With tables, a width of 0 gives the high colour, so the low colour here shows that the
    // lookup answered without one.
    for (float value : {0.0f, 0.03f, inf, -inf, std::nanf("")})
        EXPECT_TRUE(near(map->getWidthColour(value), low)) << value;
}

// The same thread holding a lock already: read through it, no try-lock.
TEST_F(KvColourMapTest, RebuildsThroughTheLockTheThreadHolds)
{
    KvColourMap map;
    // The lock is taken by hand because editSettings would release it on return, and this test
    // needs it held during the rebuild.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(AccessType::Write));
    setMm(lock.getAccess().getProjectSettings().m_analysis_settings.m_land_width_warning_threshold, 0.0);
    map.generateMaps();
    EXPECT_EQ(map.getTable(KvAnalysisParameter::Land).size(), 1u);
}

TEST_F(KvColourMapTest, AnalysisSettingsChangedRebuildsTheTables)
{
    KvColourMap map;
    editSettings([](auto& settings) { setMm(settings.m_analysis_settings.m_land_width_warning_threshold, 0.0); });
    // generateMaps is not called in this test, so the new table size has to come from work done
    // while the loop is pumped.
    KV::Data::SettingsMessages::postSettingsChanged<KV::Messaging::KvMessageId::AnalysisSettingsChanged>(
        KV::Data::SettingsChangeOrigin::SettingsDialog);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return map.getTable(KvAnalysisParameter::Land).size() == 1u; }));
}
} // namespace
