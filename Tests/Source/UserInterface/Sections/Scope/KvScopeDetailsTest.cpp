/*
 * Checks the text that the groove read-out shows, mostly at its edges: no groove yet, infinite
 * results, positions outside the groove, a locked project and both unit systems. Except in the
 * empty case, a test stores a groove in the project, calls update() with a play position and reads
 * the row labels back as strings. The order matters, because the rows change only inside update():
 * groove, settings and units have to be set before it. Play positions count from the start of the
 * audio, so the groove sample read is the position plus audio_start.
 */
#include <gtest/gtest.h>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Scope/KvScopeDetails.h"
#include "Source/UserInterface/Sections/Scope/KvScopeTestSupport.h"

namespace
{
using KV::Test::KvScopeGrooveSpec;
using KV::UI::KvScopeDetails;

// The values are passed to getRow() as indices, so their order has to stay that of the rows on
// screen.
enum DetailsRow
{
    RowRadius,
    RowWidth,
    RowLand,
    RowVelocity,
    RowPitch,
    RowDepthControl,
    RowExcursion
};

// Relies on the child order inside a row: child 1 has to be the value's Label and child 2 the
// unit's, since the cast result is used directly.
juce::String detailsValueText(const KvScopeDetails& details, int row)
{
    return dynamic_cast<const juce::Label*>(details.getRow(row).getChildComponent(1))->getText();
}

juce::String detailsUnitText(const KvScopeDetails& details, int row)
{
    return dynamic_cast<const juce::Label*>(details.getRow(row).getChildComponent(2))->getText();
}

const juce::String details_micro = juce::CharPointer_UTF8("\xc2\xb5m");

using KvScopeDetailsTest = KV::Test::KvUITest;

TEST_F(KvScopeDetailsTest, ReadsNothingBeforeTheFirstGroove)
{
    KvScopeDetails details;
    details.update(0);
    for (int row = 0; row < KvScopeDetails::row_count; ++row)
    {
        EXPECT_EQ(detailsValueText(details, row), "--") << row;
        EXPECT_EQ(detailsUnitText(details, row), "") << row;
    }
}

// With no walls moving the land between two turns is their pitch; a groove
// starting at 60.5 mm read at its first sample (audio from groove sample 0).
TEST_F(KvScopeDetailsTest, LandAndRadiusPerUnits)
{
    // One pitch for each metric format: above 1 mm in mm, below that in whole µm, and at 0.01 mm
    // or less with one decimal. In imperial, 1.2 / 25.4 * 1000 gives 47.24 mil.
    const struct
    {
        float pitch;
        const char* metric;
        juce::String metric_unit;
        const char* imperial;
    } cases[] = {{1.2f, "1.2", "mm", "47.24"}, {0.35f, "350", details_micro, "13.78"}, {0.008f, "8.0", details_micro, "0.31"}};
    for (const auto& c : cases)
    {
        KvScopeGrooveSpec spec;
        spec.start_radius = 60.5f;
        spec.pitch = c.pitch;
        spec.depth = 0.0f;
        KV::Test::setSideGroove(KV::Test::scopeGroove(spec));
        KvScopeDetails details;
        details.update(0);
        EXPECT_EQ(detailsValueText(details, RowLand), c.metric) << c.pitch;
        EXPECT_EQ(detailsUnitText(details, RowLand), c.metric_unit) << c.pitch;
        EXPECT_EQ(detailsValueText(details, RowRadius), "60.5");
        EXPECT_EQ(detailsUnitText(details, RowRadius), "mm");
        EXPECT_EQ(detailsValueText(details, RowVelocity), "0.0");
        EXPECT_EQ(detailsUnitText(details, RowVelocity), "cm/s");

        details.setDisplayUnitsMetric(false);
        // Nothing changes before the next update.
        EXPECT_EQ(detailsValueText(details, RowLand), c.metric) << c.pitch;
        details.update(0);
        EXPECT_EQ(detailsValueText(details, RowLand), c.imperial) << c.pitch;
        EXPECT_EQ(detailsUnitText(details, RowLand), "mil");
        // 60.5 / 25.4 = 2.3819, shown with three decimals.
        EXPECT_EQ(detailsValueText(details, RowRadius), "2.382");
        EXPECT_EQ(detailsUnitText(details, RowRadius), "in");
    }
}

// In the last revolution there is no turn beyond: the land is infinite; a
// groove without pitch has an infinite line count even at 0 decimals.
TEST_F(KvScopeDetailsTest, InfiniteValuesReadInf)
{
    KvScopeGrooveSpec spec;
    KV::Test::setSideGroove(KV::Test::scopeGroove(spec));
    KvScopeDetails details;
    details.update(7500);
    EXPECT_EQ(detailsValueText(details, RowLand), "inf");
    // Infinity counts as more than 1 mm, so the metric unit is mm and not µm.
    EXPECT_EQ(detailsUnitText(details, RowLand), "mm");
    details.setDisplayUnitsMetric(false);
    details.update(7500);
    EXPECT_EQ(detailsValueText(details, RowLand), "inf");
    EXPECT_EQ(detailsUnitText(details, RowLand), "mil");

    // The units are still imperial here, so the row shows 25.4 / 0 lines per inch. Rounding
    // infinity to an integer has no defined result, so it needs its own text.
    spec.pitch = 0.0f;
    KV::Test::setSideGroove(KV::Test::scopeGroove(spec));
    details.update(500);
    EXPECT_EQ(detailsValueText(details, RowPitch), "inf");
    EXPECT_EQ(detailsUnitText(details, RowPitch), "lpi");
}

// A groove left over from before an edit (shorter than the play position),
// or a busy project, keep the rows as they are.
TEST_F(KvScopeDetailsTest, StaleGrooveOrBusyProjectKeepsTheRows)
{
    KvScopeGrooveSpec spec;
    spec.audio_start = 1000;
    KV::Test::setSideGroove(KV::Test::scopeGroove(spec));
    KvScopeDetails details;
    details.update(0);
    ASSERT_EQ(detailsValueText(details, RowRadius), "99.7");
    // With audio_start 1000 these are groove samples 8000, 8001, 101000 and -1, so both ends of
    // the groove are covered.
    for (int position : {7000, 7001, 100000, -1001})
    {
        details.update(position);
        EXPECT_EQ(detailsValueText(details, RowRadius), "99.7") << position;
    }
    {
        // Position 3000 is readable, as the update after this block shows, so only the held write
        // lock keeps the old radius here.
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        details.update(3000);
        EXPECT_EQ(detailsValueText(details, RowRadius), "99.7");
    }
    details.update(3000);
    EXPECT_EQ(detailsValueText(details, RowRadius), "98.8");
}

// Width, depth control and excursion from the walls: depth 0.03, left wall
// out 0.004, right wall in 0.002, basic width 0.1 (half 0.05).
TEST_F(KvScopeDetailsTest, WallValuesPerUnits)
{
    // Depth control is measured against half of this project setting: 0.03 - 0.05 = -0.02 mm,
    // shown as -20.0 µm.
    KV::Test::editProject(
        [](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            access.getProjectSettings().m_layout_settings.m_groove_settings.m_basic_width.getValueRef() =
                units::length::millimeter_t(0.1);
        });
    KvScopeGrooveSpec spec;
    spec.depth = 0.03f;
    spec.left = 0.004f;
    // The right wall is subtracted in the width, so a negative value widens the groove.
    spec.right = -0.002f;
    KV::Test::setSideGroove(KV::Test::scopeGroove(spec));
    KvScopeDetails details;
    details.update(2000);
    // 2 x 0.03 + 0.004 + 0.002 = 0.066 mm.
    EXPECT_EQ(detailsValueText(details, RowWidth), "66.0");
    EXPECT_EQ(detailsValueText(details, RowDepthControl), "-20.0");
    // Excursion is the larger of the two wall distances regardless of sign: 0.004 against 0.002.
    EXPECT_EQ(detailsValueText(details, RowExcursion), "4.0");
    details.setDisplayUnitsMetric(false);
    details.update(2000);
    EXPECT_EQ(detailsValueText(details, RowWidth), "2.60");
    EXPECT_EQ(detailsValueText(details, RowDepthControl), "-0.8");
    EXPECT_EQ(detailsValueText(details, RowExcursion), "0.2");
}
} // namespace
