/*
 * Checks three controls that edit one enum settings item, a dropdown, a row of radio buttons and a
 * segmented button, against a pool of allowed values. Tests build an item, put controls over it,
 * and either read the marked entry and layout directly or show the control in a test window and
 * send it clicks and keys. A notification recorder created before the input collects what the
 * controls write, so both the stored value and the number of reports can be compared. Controls
 * that write are built inside a notification scope, because the expected action is the one in
 * force at construction, not at the click.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"

namespace
{
using KV::Data::ItemId;
using KV::Data::KvIssueFilter;
using KV::Data::KvNotificationAction;
using Orlisk::Typewrapper::ChangeSource;
using FilterItem = KV::Data::KvSettingsEnumItem<KvIssueFilter>;
using KvEnumControlTest = KV::Test::KvUITest;
using KV::Test::layout_action;

// The order matters: tests address buttons and dropdown entries by position in this list, so
// ErrorsOnly is button 1 and the dropdown entry with id 2.
const std::vector<KvIssueFilter> all_filters = {KvIssueFilter::WarningsAndErrors, KvIssueFilter::ErrorsOnly,
                                                KvIssueFilter::WarningsOnly};

// The current value need not be in the pool. One test relies on that to get an item whose value
// has no entry to mark.
std::unique_ptr<FilterItem> filterItem(std::vector<KvIssueFilter> pool, KvIssueFilter current)
{
    auto item = std::make_unique<FilterItem>(ItemId::IssueLevelFilter);
    item->setValuePool(pool, current);
    return item;
}

// The scope ends when this function returns, before any click or key. A later entry that still
// carries layout_action therefore shows that the control kept the action from its construction.
template <class Control, class... Args>
std::unique_ptr<Control> buildInLayoutScope(Args&&... args)
{
    KV::Data::KvNotificationChangeInfo scope(layout_action);
    return std::make_unique<Control>(std::forward<Args>(args)...);
}

// Pool {A, B, C} at B: B is marked everywhere and nothing is written; a
// value not in the pool marks nothing in the dropdown and A in the others.
TEST_F(KvEnumControlTest, ConstructionMarksTheCurrentValueAndWritesNothing)
{
    // Created before the items and controls, so a write made while any of them is built would
    // appear in the list that the last line expects to be empty.
    KV::Test::KvNotificationRecorder recorder;
    auto item = filterItem(all_filters, KvIssueFilter::ErrorsOnly);
    KV::UI::KvDropdownControl<FilterItem> dropdown(*item);
    KV::UI::KvRadioControl<FilterItem> radio(*item, 0);
    KV::UI::KvSegmentedControl<FilterItem> segmented(*item, 0);
    EXPECT_EQ(dropdown.comboBox().getNumItems(), 3);
    // Entry ids are the pool position plus one, as JUCE keeps id 0 for "nothing selected":
    // position 2 has id 3, and ErrorsOnly at position 1 is selected as id 2.
    EXPECT_EQ(dropdown.comboBox().getItemId(2), 3);
    EXPECT_EQ(dropdown.comboBox().getItemText(1), "Errors only");
    EXPECT_EQ(dropdown.comboBox().getSelectedId(), 2);
    EXPECT_TRUE(radio.button(1)->getToggleState());
    EXPECT_TRUE(segmented.button(1)->getToggleState());
    EXPECT_EQ(dropdown.nameLabel().getText(), "Issue Levels");

    auto outside = filterItem({KvIssueFilter::ErrorsOnly, KvIssueFilter::WarningsOnly}, KvIssueFilter::WarningsAndErrors);
    KV::UI::KvDropdownControl<FilterItem> empty_dropdown(*outside);
    KV::UI::KvRadioControl<FilterItem> first_radio(*outside, 0);
    EXPECT_EQ(empty_dropdown.comboBox().getSelectedId(), 0);
    EXPECT_TRUE(empty_dropdown.comboBox().getText().isEmpty());
    // The lit button does not stand for the stored value here: the radio control shows its first
    // entry, ErrorsOnly, while the item still holds WarningsAndErrors.
    EXPECT_TRUE(first_radio.button(0)->getToggleState());
    EXPECT_EQ(outside->get(), KvIssueFilter::WarningsAndErrors);
    EXPECT_TRUE(recorder.m_entries.empty());
}

// A key in the focused box picks the next entry: pool[position] is written
// with the construction's action; at the last entry nothing changes.
TEST_F(KvEnumControlTest, TheDropdownWritesTheEntryPicked)
{
    auto item = filterItem(all_filters, KvIssueFilter::ErrorsOnly);
    auto dropdown = buildInLayoutScope<KV::UI::KvDropdownControl<FilterItem>>(*item);
    // Height 0 is replaced by the row height of 24, while the given width is kept: the name takes
    // 120 px and the box the remaining 300 - 120 = 180.
    dropdown->setBounds(0, 0, 300, 0);
    EXPECT_EQ(dropdown->getHeight(), 24);
    EXPECT_EQ(dropdown->nameLabel().getBounds(), juce::Rectangle<int>(0, 0, 120, 24));
    EXPECT_EQ(dropdown->comboBox().getBounds(), juce::Rectangle<int>(120, 0, 180, 24));
    KV::Test::KvTestWindow window(*dropdown, 300, 24);
    KV::Test::KvNotificationRecorder recorder;
    KV::Test::pressKey(dropdown->comboBox(), juce::KeyPress(juce::KeyPress::downKey));
    // A JUCE combo box reports a new selection through a posted message, so the value can only be
    // read once the message loop has run.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !recorder.m_entries.empty(); }));
    EXPECT_EQ(item->get(), KvIssueFilter::WarningsOnly);
    EXPECT_EQ(recorder.m_entries.back().source, ChangeSource::Setter);
    EXPECT_EQ(recorder.m_entries.back().action, layout_action);
    KV::Test::pressKey(dropdown->comboBox(), juce::KeyPress(juce::KeyPress::downKey));
    // Posted messages must be delivered before counting. Without this the count would still be 1
    // even if the second key had caused a write that was waiting in the queue.
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(recorder.count(ItemId::IssueLevelFilter), 1);
}

// Clicking segment i while j is on writes pool[i] once; clicking the one
// that is on writes it again.
TEST_F(KvEnumControlTest, SegmentAndRadioClicksWriteTheirValue)
{
    auto item = filterItem(all_filters, KvIssueFilter::WarningsAndErrors);
    // Both controls edit the same item, so their writes add up in the one recorder: two from the
    // segments, then a third from the radio button.
    auto segmented = buildInLayoutScope<KV::UI::KvSegmentedControl<FilterItem>>(*item, 0);
    auto radio = buildInLayoutScope<KV::UI::KvRadioControl<FilterItem>>(*item, 0);
    juce::Component content;
    content.setSize(600, 100);
    segmented->setTopLeftPosition(0, 0);
    radio->setTopLeftPosition(0, 50);
    content.addAndMakeVisible(*segmented);
    content.addAndMakeVisible(*radio);
    // A size of 0 asks for the natural size at the next layout.
    segmented->resized();
    radio->resized();
    KV::Test::KvTestWindow window(content, 600, 100);
    KV::Test::KvNotificationRecorder recorder;

    KV::Test::clickMouse(*segmented->button(2));
    EXPECT_EQ(item->get(), KvIssueFilter::WarningsOnly);
    EXPECT_EQ(recorder.count(ItemId::IssueLevelFilter), 1);
    EXPECT_TRUE(segmented->button(2)->getToggleState());
    EXPECT_FALSE(segmented->button(0)->getToggleState());
    KV::Test::clickMouse(*segmented->button(2));
    EXPECT_EQ(recorder.count(ItemId::IssueLevelFilter), 2);

    KV::Test::clickMouse(*radio->button(1));
    EXPECT_EQ(item->get(), KvIssueFilter::ErrorsOnly);
    // Stops the test on a wrong count, so that back() below reads the entry made by the radio
    // click.
    ASSERT_EQ(recorder.count(ItemId::IssueLevelFilter), 3);
    EXPECT_EQ(recorder.m_entries.back().action, layout_action);
    EXPECT_TRUE(radio->button(1)->getToggleState());
    EXPECT_FALSE(radio->button(0)->getToggleState());

    // A throwing notification client is reported; the click still stored.
    KV::Test::KvLogCapture log;
    recorder.m_throw = true;
    // Segment 0 is not the lit one, so the click has a new value to store. The exception comes
    // from the recorder during the report and must not undo that value.
    KV::Test::clickMouse(*segmented->button(0));
    EXPECT_EQ(item->get(), KvIssueFilter::WarningsAndErrors);
    EXPECT_TRUE(log.contains("notification client failed"));
}

// The position depends on a segment's place in the row, not just its index: the last of several
// gets 2, so two segments are 0 and 2 with no 1, and a single segment gets 0.
TEST_F(KvEnumControlTest, SegmentPositions)
{
    const struct
    {
        std::vector<KvIssueFilter> pool;
        std::vector<int> positions;
    } cases[] = {{all_filters, {0, 1, 2}},
                 {{KvIssueFilter::ErrorsOnly, KvIssueFilter::WarningsOnly}, {0, 2}},
                 {{KvIssueFilter::ErrorsOnly}, {0}}};
    for (const auto& c : cases)
    {
        auto item = filterItem(c.pool, c.pool.front());
        KV::UI::KvSegmentedControl<FilterItem> segmented(*item, 0);
        // Must hold before the loop, which uses the button index to read the list of expected
        // positions.
        ASSERT_EQ(segmented.getNumButtons(), static_cast<int>(c.positions.size()));
        for (int i = 0; i < segmented.getNumButtons(); ++i)
            EXPECT_EQ(segmented.button(i)->getPosition(), c.positions[static_cast<std::size_t>(i)]) << i;
    }
}

// Width and height 0 ask the control for its natural size.
TEST_F(KvEnumControlTest, SizesFromWidthZero)
{
    auto item = filterItem(all_filters, KvIssueFilter::WarningsAndErrors);
    // Text widths depend on the fonts of the machine, so the expected sizes are built from a
    // measured label instead of fixed numbers.
    const juce::Font label_font = juce::Label().getFont();
    const int label_width = label_font.getStringWidth("Issue Levels");

    KV::UI::KvSegmentedControl<FilterItem> segmented(*item, 0);
    segmented.resized();
    const int segment_width = segmented.button(0)->getWidth();
    EXPECT_EQ(segmented.getHeight(), 40);
    // The natural width is the label, a gap of 20 and three segments of equal width.
    EXPECT_EQ(segmented.getWidth(), label_width + 20 + 3 * segment_width);
    // Segments are placed from the right edge: segment 0 starts three widths from it, segment 2
    // one width, and so the last one ends at the edge.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(segmented.button(i)->getBounds(),
                  juce::Rectangle<int>(segmented.getWidth() - (3 - i) * segment_width, 8, segment_width, 23));

    // A second argument of 60 fixes the segment width where 0 lets the control choose it. The
    // extra button takes 30 px at the right, 25 for itself and 5 between it and the last segment.
    KV::UI::KvSegmentedControl<FilterItem> with_extra(*item, 60);
    bool ran = false;
    with_extra.setExtraButtonCallback([&] { ran = true; });
    with_extra.resized();
    EXPECT_EQ(with_extra.getWidth(), label_width + 20 + 30 + 3 * 60);
    EXPECT_EQ(with_extra.button(2)->getRight(), with_extra.getWidth() - 30);
    EXPECT_EQ(with_extra.extraButton().getBounds(),
              juce::Rectangle<int>(with_extra.getWidth() - 25, 8, 25, 25));

    KV::UI::KvRadioControl<FilterItem> radio(*item, 0);
    radio.resized();
    int buttons = 0;
    for (int i = 0; i < radio.getNumButtons(); ++i)
        buttons += radio.button(i)->getWidth();
    // Radio buttons have widths of their own, so these are summed. The three gaps of 20 are one
    // after the label and two between the buttons.
    EXPECT_EQ(radio.getWidth(), label_width + 20 * 3 + buttons);
    EXPECT_EQ(radio.getHeight(), 40);
    EXPECT_EQ(radio.button(2)->getRight(), radio.getWidth());
    EXPECT_EQ(radio.button(1)->getRight() + 20, radio.button(2)->getX());
    EXPECT_EQ(radio.button(0)->getRight() + 20, radio.button(1)->getX());
}

TEST_F(KvEnumControlTest, TheExtraButtonRunsItsCallback)
{
    auto item = filterItem(all_filters, KvIssueFilter::WarningsAndErrors);
    KV::UI::KvSegmentedControl<FilterItem> segmented(*item, 60);
    int runs = 0;
    segmented.setExtraButtonCallback([&] { ++runs; });
    segmented.resized();
    // The layout comes first because the window takes its width from the control's natural width.
    KV::Test::KvTestWindow window(segmented, segmented.getWidth(), 40);
    KV::Test::clickMouse(segmented.extraButton());
    EXPECT_EQ(runs, 1);
}
} // namespace
