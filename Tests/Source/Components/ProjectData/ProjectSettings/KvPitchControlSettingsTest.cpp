/*
 * Checks the pitch control settings: how the minimum land follows the display units, and which
 * values the pool items accept. The range of the minimum land depends on the unit system, so the
 * same number can be refused in one and accepted in the other. As for other lengths, only a value
 * nobody set is replaced on a switch.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvPitchControlSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::KV::level::pseudo_dB_t;
using units::length::millimeter_t;

using KV::Test::report;
using KV::Test::setter;

class KvPitchControlSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvPitchControlSettingsTest, MinimumLandFollowsTheUnitSystem)
{
    KvPitchControlSettings settings;
    const KvPitchControlSettings untouched;
    // 0.125 is above the metric maximum of 0.12. The refused call must not mark the item as set:
    // after the switch it still takes the imperial default 0.01016.
    EXPECT_FALSE(settings.m_min_land.set(millimeter_t(0.125), report, setter));

    setApplicationDisplayUnits(false);
    EXPECT_EQ(settings.m_min_land.get(), millimeter_t(0.01016));
    EXPECT_EQ(settings.m_min_land.getMinimum(), millimeter_t(0.0));
    EXPECT_EQ(settings.m_min_land.getMaximum(), millimeter_t(0.127));
    // The same 0.125 now fits, because the imperial maximum is 0.127.
    EXPECT_TRUE(settings.m_min_land.set(millimeter_t(0.125), report, setter));
    // Sets the value the item held as its default after the switch, so just the act of setting
    // separates this record from the untouched one.
    settings.m_min_land.set(millimeter_t(0.01016), report, setter);

    setApplicationDisplayUnits(true);
    EXPECT_EQ(untouched.m_min_land.get(), millimeter_t(0.01));
    EXPECT_EQ(untouched.m_min_land.getMaximum(), millimeter_t(0.12));
    // Typed by the user, so kept, although it equals the imperial default.
    EXPECT_EQ(settings.m_min_land.get(), millimeter_t(0.01016));
    EXPECT_EQ(settings.m_min_land.getMaximum(), millimeter_t(0.12));
}

TEST_F(KvPitchControlSettingsTest, PoolsOfferOnlyTheirValuesInOrder)
{
    KvPitchControlSettings settings;
    // The pool is not symmetric: it holds -1.5 but goes from 1.0 straight to 2.0, so 1.5 is
    // refused.
    EXPECT_FALSE(settings.m_vertical_offset.set(pseudo_dB_t(1.5), report, setter));
    EXPECT_FALSE(settings.m_min_depth_reduction.set(millimeter_t(0.02), report, setter));
    EXPECT_TRUE(settings.m_lateral_offset.set(pseudo_dB_t(-1.5), report, setter));

    const std::vector<pseudo_dB_t> offsets{pseudo_dB_t(-1.5), pseudo_dB_t(-1.0), pseudo_dB_t(-0.5), pseudo_dB_t(0.0),
                                           pseudo_dB_t(0.5),  pseudo_dB_t(1.0),  pseudo_dB_t(2.0),  pseudo_dB_t(3.0)};
    EXPECT_EQ(settings.m_vertical_offset.getValuePool(), offsets);
    const std::vector<millimeter_t> reductions{millimeter_t(0.0), millimeter_t(0.005), millimeter_t(0.01),
                                               millimeter_t(0.015)};
    EXPECT_EQ(settings.m_min_depth_reduction.getValuePool(), reductions);
    EXPECT_TRUE(settings.m_automation_enabled.get());
    EXPECT_TRUE(settings.m_auto_echo.get());
    EXPECT_EQ(settings.m_pitch_control_algorithm.get(), KvPitchControlAlgorithm::Fast);
    EXPECT_EQ(settings.m_pitch_control_mode.get(), KvPitchControlMode::Eco);
}
} // namespace
