/*
 * Checks the scope legend's texts and layout against thresholds written into the project settings.
 * The tests write the thresholds, call the legend's update with an analysis parameter and read its
 * labels back, without a window. The labels take their values during update, so thresholds and
 * display units have to be set before it. Both live outside the legend and outlast a single case,
 * which is why the table test puts the units back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Sections/Scope/KvScopeLegend.h"
#include "Source/UserInterface/Sections/Scope/KvScopeTestSupport.h"

namespace
{
using KV::Data::KvAnalysisParameter;
using KV::UI::KvScopeLegend;
using units::length::millimeter_t;

// Lengths are in millimetres and velocity in cm/s, whatever the display units are. The basic width
// is a layout setting and feeds the legend's left value for Width and, halved, for Depth; the four
// warning thresholds feed the right values.
void setLegendThresholds(double basic_width, double width, double depth, double land, double velocity)
{
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            auto& settings = access.getProjectSettings();
            settings.m_layout_settings.m_groove_settings.m_basic_width.getValueRef() = millimeter_t(basic_width);
            auto& analysis = settings.m_analysis_settings;
            analysis.m_groove_width_warning_threshold.getValueRef() = millimeter_t(width);
            analysis.m_groove_depth_warning_threshold.getValueRef() = millimeter_t(depth);
            analysis.m_land_width_warning_threshold.getValueRef() = millimeter_t(land);
            analysis.m_stylus_velocity_warning_threshold.getValueRef() =
                units::velocity::centimeters_per_second_t(velocity);
        });
}

// Rounded up to whole pixels for each label on its own, so the expected legend width must add the
// rounded widths, not round their sum.
float legendLabelWidth(const juce::Label& label)
{
    return std::ceil(label.getFont().getStringWidthFloat(label.getText()));
}

using KvScopeLegendTest = KV::Test::KvUITest;

TEST_F(KvScopeLegendTest, TextsPerParameterAndUnits)
{
    setLegendThresholds(0.1, 0.045, 0.0123456789, 0.01, 12.7);
    // The bytes are UTF-8 and need the explicit pointer type. The second hex escape ends before
    // the m, which is no hex digit.
    const juce::String um = "[" + juce::String(juce::CharPointer_UTF8("\xc2\xb5m")) + "]";
    // For Width, 0.1 mm gives 100 um or 3.94 mil (0.1 / 0.0254). The depth threshold of 12.3456789
    // um shows six significant digits, 12.3457, but two decimals in mil. Velocity ignores the
    // units and cuts 12.7 to 12.
    const struct
    {
        KvAnalysisParameter parameter;
        bool metric;
        const char* left;
        const char* right;
        const char* name;
        juce::String unit;
    } cases[] = {
        {KvAnalysisParameter::Width, true, "100", "45", "Groove Width", um},
        {KvAnalysisParameter::Width, false, "3.94", "1.77", "Groove Width", "[mil]"},
        {KvAnalysisParameter::Depth, true, "50", "12.3457", "Groove Depth", um},
        {KvAnalysisParameter::Depth, false, "1.97", "0.49", "Groove Depth", "[mil]"},
        {KvAnalysisParameter::Land, true, "20", "10", "Land", um},
        {KvAnalysisParameter::Land, false, "0.79", "0.39", "Land", "[mil]"},
        {KvAnalysisParameter::Velocity, true, "0", "12", "Stylus Velocity", "[cm/s]"},
        {KvAnalysisParameter::Velocity, false, "0", "12", "Stylus Velocity", "[cm/s]"},
    };
    auto* style = InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
    const float d6 = style->getDimension(KV::UI::Style::DimensionId{6});
    const float d7 = style->getDimension(KV::UI::Style::DimensionId{7});
    for (const auto& c : cases)
    {
        KV::Test::setDisplayUnits(c.metric);
        setLegendThresholds(0.1, 0.045, 0.0123456789, 0.01, 12.7);
        // A new legend for each case, so no text or width is left over from the case before.
        KvScopeLegend legend;
        legend.setBounds(10, 20, 250, 30);
        legend.update(c.parameter);
        const auto what = juce::String(c.name) + (c.metric ? " metric" : " imperial");
        EXPECT_EQ(legend.getLeftValueLabel().getText(), c.left) << what;
        EXPECT_EQ(legend.getRightValueLabel().getText(), c.right) << what;
        EXPECT_EQ(legend.getNameLabel().getText(), c.name) << what;
        EXPECT_EQ(legend.getUnitLabel().getText(), c.unit) << what;
        // Its width fits the texts; the left edge stays.
        const auto width = static_cast<int>(4.0f * d6 + legendLabelWidth(legend.getNameLabel()) + 100.0f
                                            + legendLabelWidth(legend.getUnitLabel()));
        EXPECT_EQ(legend.getWidth(), width) << what;
        EXPECT_EQ(legend.getX(), 10) << what;
        // The bar starts at d6 and is 100 wide; the name follows it after a gap of d7.
        EXPECT_EQ(legend.getNameLabel().getX(), static_cast<int>(100.0f + d6 + d7)) << what;
        EXPECT_EQ(legend.getUnitLabel().getX(), legend.getNameLabel().getRight() + static_cast<int>(d7)) << what;
        EXPECT_EQ(legend.getRightValueLabel().getRight(), legend.getNameLabel().getX() - static_cast<int>(d6))
            << what;
        // Centred in the height of 30: (30 - 15) / 2 = 7.5.
        EXPECT_EQ(legend.getBarBounds(), juce::Rectangle<float>(d6, 7.5f, 100.0f, 15.0f)) << what;
    }
    // The last case leaves imperial units set, while the tests below expect micrometres without
    // choosing units.
    KV::Test::setDisplayUnits(true);
}

// The half basic width keeps its decimal in the general format.
TEST_F(KvScopeLegendTest, DepthKeepsTheDecimalWidthTruncates)
{
    // Half of 91 um is 45.5 and keeps its decimal, while the width threshold of 45.9 um is cut to
    // 45, not rounded to 46.
    setLegendThresholds(0.091, 0.0459, 0.02, 0.01, 12.0);
    KvScopeLegend legend;
    legend.setSize(250, 30);
    legend.update(KvAnalysisParameter::Depth);
    EXPECT_EQ(legend.getLeftValueLabel().getText(), "45.5");
    legend.update(KvAnalysisParameter::Width);
    EXPECT_EQ(legend.getLeftValueLabel().getText(), "91");
    EXPECT_EQ(legend.getRightValueLabel().getText(), "45");
}

TEST_F(KvScopeLegendTest, BusyProjectKeepsTheTexts)
{
    setLegendThresholds(0.1, 0.045, 0.02, 0.01, 12.0);
    KvScopeLegend legend;
    legend.setSize(250, 30);
    // Filled before the lock is taken, so there are known texts to keep.
    legend.update(KvAnalysisParameter::Width);
    KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(holder.isHeld());
    // With the write lock held elsewhere, update cannot read the settings and must leave name and
    // values together: a new name over old values would mislead.
    legend.update(KvAnalysisParameter::Velocity);
    EXPECT_EQ(legend.getNameLabel().getText(), "Groove Width");
    EXPECT_EQ(legend.getRightValueLabel().getText(), "45");
}
} // namespace
