/*
 * Pins down how a control group places its controls, by adding components and reading back their
 * bounds. The size given to addControl() is a height in the column layout and a width in the row
 * layout, and the group derives its own height from the result. Several tests check right after
 * addControl() without calling resized(), so adding a control has to lay out the group by itself.
 * The last two tests cover the title row: its separator line and the switch that a switchable
 * group puts there.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvSwitchableControlGroup.h"
#include "UserInterface/Controls/KvToggleButton.h"

namespace
{
using KV::UI::KvControlGroup;
using KvControlGroupTest = KV::Test::KvUITest;

// The expected lists need one entry per size, because the loop indexes them all with the same i.
struct ColumnCase
{
    const char* name;
    std::vector<int> sizes;
    std::vector<int> expected_y;
    std::vector<int> expected_height;
    int expected_group_height;
};

// Title row 25 (style dimension 11), controls from 10 below it, stacked.
TEST_F(KvControlGroupTest, ColumnLayoutStacksTheControlsUnderTheTitle)
{
    // The first control starts at 25 + 10 = 35. A size of 0 becomes 35, so three of them give 35 +
    // 3 * 35 = 140; sizes 20 and 50 give 35 + 20 + 50 = 105. An empty group keeps the 35 above the
    // place of its first control.
    const ColumnCase cases[] = {
        {"three of size 0", {0, 0, 0}, {35, 70, 105}, {35, 35, 35}, 140},
        {"sizes 20 and 50", {20, 50}, {35, 55}, {20, 50}, 105},
        {"empty", {}, {}, {}, 35},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvControlGroup group;
        // The height of 0 is only a start value that the group replaces; position and width have
        // to survive the layout.
        group.setBounds(5, 7, 300, 0);
        for (int size : c.sizes)
            group.addControl(new juce::Component(), size);
        group.resized();
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(group.getControl(static_cast<int>(i))->getBounds(),
                      juce::Rectangle<int>(0, c.expected_y[i], 300, c.expected_height[i]))
                << "control " << i;
        EXPECT_EQ(group.getBounds(), juce::Rectangle<int>(5, 7, 300, c.expected_group_height));
    }
}

struct RowCase
{
    const char* name;
    int group_width;
    std::vector<int> widths;
    std::vector<int> expected_x;
};

// Equal gaps (W - sum) / (n - 1), truncated; negative ones overlap.
TEST_F(KvControlGroupTest, RowLayoutSpreadsTheControlsWithEqualGaps)
{
    // For 400 the gap is (400 - 300) / 2 = 50; for 200 it is -50, so each control covers half of
    // the one before. 301 leaves 1 / 2 = 0, and the spare pixel stays at the right. A single
    // control would make the divisor n - 1 zero and simply sits at 0.
    const RowCase cases[] = {
        {"three in 400", 400, {100, 100, 100}, {0, 150, 300}},
        {"one", 400, {100}, {0}},
        {"three in 200 overlap", 200, {100, 100, 100}, {0, 50, 100}},
        {"gap truncated", 301, {100, 100, 100}, {0, 100, 200}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvControlGroup group;
        group.setHorizontalLayout(true);
        group.setSize(c.group_width, 0);
        for (int width : c.widths)
            group.addControl(new juce::Component(), width);
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(group.getControl(static_cast<int>(i))->getBounds(),
                      juce::Rectangle<int>(c.expected_x[i], 35, c.widths[i], 35))
                << "control " << i;
        EXPECT_EQ(group.getHeight(), 70);
    }
}

TEST_F(KvControlGroupTest, RowLayoutLetsToggleButtonsOfWidthZeroFitTheirText)
{
    KvControlGroup group;
    group.setHorizontalLayout(true);
    group.setSize(400, 0);
    auto* first = new KV::UI::KvToggleButton("WAV");
    auto* second = new KV::UI::KvToggleButton("AIFF");
    group.addControl(first, 0);
    group.addControl(second, 0);
    // More than box and gap (25) means that the text was measured. With two controls the one gap
    // takes all the space left, so the second ends at 400 whatever the font.
    EXPECT_GT(first->getWidth(), 25);
    EXPECT_EQ(first->getBounds().getX(), 0);
    EXPECT_EQ(second->getRight(), 400);
}

// The 0 is replaced by 35 as the control is added in the column layout, and that 35 is kept. After
// the switch it is the width, so controls that should fit their own text need the row layout
// chosen before they are added.
TEST_F(KvControlGroupTest, ASizeRecordedInTheColumnLayoutBecomesTheRowWidth)
{
    KvControlGroup group;
    group.setSize(300, 0);
    group.addControl(new juce::Component(), 0);
    group.setHorizontalLayout(true);
    group.resized();
    EXPECT_EQ(group.getControl(0)->getWidth(), 35);
}

TEST_F(KvControlGroupTest, ClearingKeepsTheHeightUntilTheNextControl)
{
    KvControlGroup group;
    group.setSize(300, 0);
    group.addControl(new juce::Component(), 0);
    group.addControl(new juce::Component(), 0);
    ASSERT_EQ(group.getHeight(), 105);
    group.clearControls();
    EXPECT_EQ(group.getNumControls(), 0);
    EXPECT_EQ(group.getNumChildComponents(), 1); // the title
    EXPECT_EQ(group.getHeight(), 105);
    // The removed controls no longer count: 35 + 35 = 70.
    group.addControl(new juce::Component(), 0);
    EXPECT_EQ(group.getHeight(), 70);
}

// The separator: one line of style colour 8 at y 23 under a 25-pixel title row.
TEST_F(KvControlGroupTest, TheSeparatorLiesTwoPixelsAboveTheTitleRowsBottom)
{
    KvControlGroup group;
    group.setSize(200, 0);
    // One control makes the group 70 high, so rows 22 to 24 lie inside the snapshot.
    group.addControl(new juce::Component(), 0);
    const juce::Image image = group.createComponentSnapshot(group.getLocalBounds());
    KV_EXPECT_PIXEL(image, 100, 23, 0xFF333333);
    EXPECT_EQ(image.getPixelAt(100, 22).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(100, 24).getAlpha(), 0);
}

TEST_F(KvControlGroupTest, TheSwitchOfASwitchableGroupCoversTheTitleRowOnly)
{
    // Declared before the group that is built on it, so it is destroyed after the group.
    KV::Data::KvProjectDataType<bool> enabled{KV::Data::ItemId::EffectEnabled, true};
    KV::UI::KvSwitchableControlGroup group(enabled);
    group.setSize(300, 0);
    group.addControl(new juce::Component(), 0);
    group.addControl(new juce::Component(), 0);
    ASSERT_NE(group.switchControl(), nullptr);
    EXPECT_EQ(group.switchControl()->getBounds(), juce::Rectangle<int>(0, 0, 300, 25));
    // The switch takes no room from the controls: they start at 35 as in a plain group, and the
    // height is 35 + 2 * 35 = 105.
    EXPECT_EQ(group.getControl(0)->getY(), 35);
    EXPECT_EQ(group.getHeight(), 105);
    EXPECT_TRUE(group.switchControl()->nameLabel().getText().isEmpty());
    EXPECT_FALSE(group.switchControl()->stateLabel().isShowing());
}
} // namespace
