/*
 * Checks the rotary controls, which show one settings item as a name, a knob, a value field and a
 * unit, in a continuous form over a range and a stepped form over a pool of values. Tests set up
 * an item in its storage unit, build a control for a display unit, then type into the field or
 * drag the knob and compare the item, the text and the knob position. The knob runs from 0 to 1,
 * so expected positions are fractions of the range or of the pool's steps. Recorders and listener
 * probes are attached after the setup, so that they count the effects of the input alone.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "UserInterface/Controls/KvSteppedRotaryControl.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"

namespace
{
using KV::Data::ItemId;
using KV::Data::KvNotificationAction;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;
using KvRotaryControlTest = KV::Test::KvUITest;
using KV::Test::layout_action;


// Builds a control inside the layout dialog's action and shows it.
template <class Control, class Item>
struct Shown
{
    // The inner block closes the notification scope before the control is laid out and shown.
    // Writes made later by keys or drags must therefore take layout_action from what the control
    // kept at construction.
    explicit Shown(Item& item, int decimals, int value_width = 0, int unit_width = 0)
    {
        {
            KV::Data::KvNotificationChangeInfo scope(layout_action);
            control = std::make_unique<Control>(item, decimals, value_width, unit_width);
        }
        control->setBounds(0, 0, 300, 35);
        window = std::make_unique<KV::Test::KvTestWindow>(*control, 300, 35);
    }

    // Types into the value field as a user does: click, keys, Return or Escape.
    void type(const juce::String& text, bool escape = false)
    {
        KV::Test::clickMouse(control->valueLabel());
        auto* editor = control->valueLabel().getCurrentTextEditor();
        // A failed ASSERT leaves only this helper; the calling test goes on, and its own checks
        // then run with nothing typed.
        ASSERT_NE(editor, nullptr);
        // Selecting everything makes the first key replace the shown text. Typing 75 over "50"
        // must give 75, not a mix of both.
        editor->selectAll();
        for (auto character : text)
            KV::Test::pressKey(*editor, juce::KeyPress(static_cast<int>(character), {}, character));
        KV::Test::pressKey(*editor, juce::KeyPress(escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
    }

    // The order of these two members matters: they are destroyed in reverse, so the window goes
    // first, while the control it shows still exists.
    std::unique_ptr<Control> control;
    std::unique_ptr<KV::Test::KvTestWindow> window;
};

// The default is 0.05 mm whatever mm is passed; the double click in the drag test returns to it.
// The explicit set happens before a test creates its recorder and so is not counted.
KV::Data::KvMillimetreRangeItem basicWidth(double mm)
{
    KV::Data::KvMillimetreRangeItem item{ItemId::BasicWidth};
    item.setRange(millimeter_t(0.02), millimeter_t(0.12), millimeter_t(0.05));
    EXPECT_TRUE(item.set(millimeter_t(mm), Orlisk::Typewrapper::ChangeOptions::None, ChangeSource::Setter));
    return item;
}

// One count serves for both the recorder entries and the listener calls, since a typed change is
// expected to cause one of each and a rejected or unchanged text none.
struct TypedCase
{
    const char* typed;
    bool escape;
    double expected_mm;
    const char* expected_text;
    int expected_notifications;
};

// A micrometre control over the basic width (0.02 to 0.12 mm) at 0.05 mm.
TEST_F(KvRotaryControlTest, TypedMicrometresAreClampedAndWrittenOnce)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const TypedCase cases[] = {
        {"500", false, 0.12, "120", 1},   // beyond the range: the maximum
        {"5", false, 0.02, "20", 1},      // below it: the minimum
        {"75", false, 0.075, "75", 1},
        {"abc", false, 0.05, "50", 0},    // no number: nothing changes
        {"50", false, 0.05, "50", 0},     // the text shown: nothing to write
        {"80", true, 0.05, "50", 0},      // Escape keeps the shown text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Each case gets a new item and control, so that every one starts at 0.05 mm and no
        // earlier write affects its counts.
        auto item = basicWidth(0.05);
        Shown<KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::micrometer_t>,
              KV::Data::KvMillimetreRangeItem>
            shown(item, 0);
        EXPECT_EQ(shown.control->unitLabel().getText(), juce::String::fromUTF8("\xC2\xB5m"));
        KV::Test::KvNotificationRecorder recorder;
        KV::Test::KvListenerProbe listener;
        shown.control->addListener(&listener);
        shown.type(c.typed, c.escape);
        EXPECT_NEAR(item.get().value(), c.expected_mm, 1e-12);
        EXPECT_EQ(shown.control->valueLabel().getText(), c.expected_text);
        EXPECT_EQ(recorder.count(ItemId::BasicWidth), c.expected_notifications);
        EXPECT_EQ(static_cast<int>(listener.m_calls.size()), c.expected_notifications);
        // Without a notification the recorder's list is empty, and calling back() on it would be
        // undefined.
        if (c.expected_notifications > 0)
        {
            EXPECT_EQ(recorder.m_entries.back().source, ChangeSource::Setter);
            EXPECT_EQ(recorder.m_entries.back().action, layout_action);
            // The knob shows the value's share of the range: 0.075 mm gives (0.075 - 0.02) / 0.1 =
            // 0.55.
            EXPECT_NEAR(shown.control->knob().getValue(), (c.expected_mm - 0.02) / 0.1, 1e-9);
        }
    }
}

TEST_F(KvRotaryControlTest, DisplayUnitsAndDecimals)
{
    auto width = basicWidth(0.05);
    KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::mil_t> mil(width, 2, 0, 0);
    EXPECT_EQ(mil.valueLabel().getText(), "1.97"); // 0.05 mm = 1.9685 mil
    EXPECT_EQ(mil.unitLabel().getText(), "mil");

    KV::Data::KvMillimetreRangeItem diameter{ItemId::LeadInStartDiameter};
    // 25.4 mm is exactly one inch, so the text shows that three decimals are kept even when they
    // are zeros.
    diameter.setRange(millimeter_t(0.0), millimeter_t(400.0), millimeter_t(25.4));
    KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::inch_t> inch(diameter, 3, 55, 0);
    EXPECT_EQ(inch.valueLabel().getText(), "1.000");
    EXPECT_EQ(inch.unitLabel().getText(), "in");

    // Whole numbers round halves to even.
    KV::Data::KvDecibelRangeItem gain{ItemId::AudioGain};
    // The two values tell the rounding rules apart: rounding halves up would show 2.5 as 3, and
    // cutting off would show 3.5 as 3. Only halves to even gives 2 and 4.
    gain.setRange(units::KV::level::pseudo_dB_t(-20.0), units::KV::level::pseudo_dB_t(20.0),
                  units::KV::level::pseudo_dB_t(2.5));
    KV::UI::KvRotaryControl<KV::Data::KvDecibelRangeItem, units::KV::level::pseudo_dB_t> two(gain, 0, 0, 0);
    EXPECT_EQ(two.valueLabel().getText(), "2");
    gain.set(units::KV::level::pseudo_dB_t(3.5), Orlisk::Typewrapper::ChangeOptions::None, ChangeSource::Setter);
    KV::UI::KvRotaryControl<KV::Data::KvDecibelRangeItem, units::KV::level::pseudo_dB_t> four(gain, 0, 0, 0);
    EXPECT_EQ(four.valueLabel().getText(), "4");
    EXPECT_EQ(four.unitLabel().getText(), "dB");

    // The row: unit at the right, value 5 to its left, knob, then the name.
    four.setBounds(0, 0, 300, 35);
    // The row is filled from the right: the unit starts at 300 - 23 = 277, the value at 277 - 5 -
    // 30 = 242 and the knob at 242 - 21 = 221. The name gets the rest. The knob is centred in the
    // height, (35 - 21) / 2 = 7.
    EXPECT_EQ(four.unitLabel().getBounds(), juce::Rectangle<int>(277, 0, 23, 35));
    EXPECT_EQ(four.valueLabel().getBounds(), juce::Rectangle<int>(242, 0, 30, 35));
    EXPECT_EQ(four.knob().getBounds(), juce::Rectangle<int>(221, 7, 21, 21));
    EXPECT_EQ(four.nameLabel().getBounds(), juce::Rectangle<int>(0, 0, 221, 35));
    four.setUnitText("dB/oct");
    EXPECT_EQ(four.unitLabel().getText(), "dB/oct");
}

// An integer item keeps the number truncated and shows what it holds.
TEST_F(KvRotaryControlTest, AnIntegerItemShowsTheStoredValueAfterAWrite)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Data::KvProjectDataType<int, Orlisk::Typewrapper::ValueRange> count{ItemId::DebugGrooveCount};
    count.setRange(0, 10, 5);
    // One decimal is shown although the item holds integers. The text "7.0" after typing 7.9 thus
    // proves that the field was refreshed from the item and does not keep the typed number.
    Shown<KV::UI::KvRotaryControl<decltype(count), int>, decltype(count)> shown(count, 1);
    shown.type("7.9");
    EXPECT_EQ(count.get(), 7);
    EXPECT_EQ(shown.control->valueLabel().getText(), "7.0");
}

// A drag stores every step without a report and calls the listeners at
// each; the release reports once. A double click sets the default.
TEST_F(KvRotaryControlTest, ADragReportsOnceAtTheRelease)
{
    auto item = basicWidth(0.05);
    Shown<KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::micrometer_t>,
          KV::Data::KvMillimetreRangeItem>
        shown(item, 0);
    KV::Test::KvNotificationRecorder recorder;
    KV::Test::KvListenerProbe listener;
    shown.control->addListener(&listener);
    auto& knob = shown.control->knob();
    // The first point is the press and the others are moves; moving up raises the value. The
    // listener count below is therefore two moves plus the release, with none for the press.
    KV::Test::dragMouse(knob, {{10, 10}, {10, 5}, {10, 0}});
    EXPECT_NEAR(item.get().value(), 0.055, 1e-12); // 10 px: 0.05 of the range of 0.1 mm
    EXPECT_EQ(shown.control->valueLabel().getText(), "55");
    EXPECT_EQ(recorder.count(ItemId::BasicWidth), 1);
    EXPECT_EQ(listener.m_calls.size(), 3u); // two steps and the release

    // The default is the third argument given to setRange in basicWidth, so the value goes from
    // 0.055 back to 0.05 mm.
    KV::Test::doubleClickMouse(knob, {10, 10});
    EXPECT_NEAR(item.get().value(), 0.05, 1e-12);
    EXPECT_EQ(shown.control->valueLabel().getText(), "50");
    EXPECT_EQ(recorder.m_entries.back().source, ChangeSource::Setter);
}

// A notification client that throws during a drag is reported; the control
// and the program go on.
TEST_F(KvRotaryControlTest, AThrowingClientDuringADragIsReportedNotFatal)
{
    auto item = basicWidth(0.05);
    Shown<KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::micrometer_t>,
          KV::Data::KvMillimetreRangeItem>
        shown(item, 0);
    KV::Test::KvLogCapture log;
    KV::Test::KvNotificationRecorder recorder;
    // Set only after the control is shown, so the first report that can throw is the one from the
    // drag.
    recorder.m_throw = true;
    KV::Test::dragMouse(shown.control->knob(), {{10, 10}, {10, 0}});
    EXPECT_NEAR(item.get().value(), 0.055, 1e-12);
    EXPECT_EQ(recorder.count(ItemId::BasicWidth), 1);
    EXPECT_TRUE(log.contains("notification client failed"));
    recorder.m_throw = false;
    // The second drag shows that the control still works after the exception. It starts from the
    // stored 0.055 mm and adds another 0.005.
    KV::Test::dragMouse(shown.control->knob(), {{10, 10}, {10, 0}});
    EXPECT_NEAR(item.get().value(), 0.06, 1e-12);
}

// The values are unevenly spaced, but the knob's stops are not: a position is the index divided by
// 5, so 1.8 s at index 4 is at 0.8. The seconds passed in may lie outside the pool.
KV::Data::KvSecondPoolItem markerTime(double seconds)
{
    using units::time::second_t;
    KV::Data::KvSecondPoolItem item{ItemId::MarkerTime};
    item.setValuePool({second_t(0.3), second_t(0.6), second_t(0.9), second_t(1.2), second_t(1.8), second_t(3.6)},
                      second_t(seconds));
    return item;
}

struct SteppedCase
{
    const char* typed;
    double expected_seconds;
    const char* expected_text;
    double expected_position;
};

// Six stops at 0, 0.2 ... 1; a typed value not in the pool becomes the nearest.
TEST_F(KvRotaryControlTest, SteppedControlsStopAtThePoolValues)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The nearest value is chosen by distance in seconds: 1.0 is 0.1 from 0.9 and 0.2 from 1.2, so
    // it becomes 0.9; 2.8 is 1.0 from 1.8 and 0.8 from 3.6, so it becomes 3.6. A 0 below the pool
    // becomes the first value.
    const SteppedCase cases[] = {{"1.8", 1.8, "1.8", 0.8}, {"1.0", 0.9, "0.9", 0.4}, {"2.8", 3.6, "3.6", 1.0},
                                 {"0", 0.3, "0.3", 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        auto item = markerTime(0.9);
        Shown<KV::UI::KvSteppedRotaryControl<KV::Data::KvSecondPoolItem, units::time::second_t>,
              KV::Data::KvSecondPoolItem>
            shown(item, 1);
        EXPECT_NEAR(shown.control->knob().getValue(), 0.4, 1e-12);
        shown.type(c.typed);
        EXPECT_NEAR(item.get().value(), c.expected_seconds, 1e-12);
        EXPECT_EQ(shown.control->valueLabel().getText(), c.expected_text);
        EXPECT_NEAR(shown.control->knob().getValue(), c.expected_position, 1e-12);
    }

    auto item = markerTime(0.9);
    Shown<KV::UI::KvSteppedRotaryControl<KV::Data::KvSecondPoolItem, units::time::second_t>,
          KV::Data::KvSecondPoolItem>
        shown(item, 1);
    // 20 px up from stop 2 (0.4 + 0.1 = 0.5) rounds to stop 3: 1.2 s.
    KV::Test::dragMouse(shown.control->knob(), {{10, 10}, {10, -10}});
    EXPECT_NEAR(item.get().value(), 1.2, 1e-12);
    // The knob rests on the stop itself, 3 / 5 = 0.6, and not at the 0.5 that the mouse reached.
    EXPECT_NEAR(shown.control->knob().getValue(), 0.6, 1e-12);
}

// Building a control does not correct the value: 1.0 s is shown as it is, although typing it would
// store 0.9. Only the knob has to settle for a place it can show.
TEST_F(KvRotaryControlTest, AValueOutsideThePoolOrRangeIsShownWithTheKnobAtAnEnd)
{
    auto item = markerTime(1.0); // not a pool value
    KV::UI::KvSteppedRotaryControl<KV::Data::KvSecondPoolItem, units::time::second_t> stepped(item, 1, 0, 0);
    EXPECT_EQ(stepped.valueLabel().getText(), "1.0");
    EXPECT_DOUBLE_EQ(stepped.knob().getValue(), 0.0);

    KV::Data::KvMillimetreRangeItem width{ItemId::BasicWidth};
    width.setRange(millimeter_t(0.02), millimeter_t(0.04), millimeter_t(0.5)); // the default lies beyond the range
    KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::micrometer_t> ranged(width, 0, 0, 0);
    EXPECT_EQ(ranged.valueLabel().getText(), "500");
    // The unlimited share would be (0.5 - 0.02) / 0.02 = 24, so the knob is held at its upper end
    // while the text still gives the full 500.
    EXPECT_DOUBLE_EQ(ranged.knob().getValue(), 1.0);
}
} // namespace
