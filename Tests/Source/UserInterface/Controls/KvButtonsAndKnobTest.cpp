/*
 * Drives single controls and compares their values, callbacks, text and painted pixels with fixed
 * numbers. The knob tests and the click test put the control in a KvTestWindow and send mouse
 * input through it; the icon buttons are only drawn into a snapshot image, and the parameter label
 * is read through its child components. Where a window is used, the control is declared first and
 * so destroyed last, which the window's destructor relies on.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvAnalysisModeButton.h"
#include "UserInterface/Controls/KvParameterLabel.h"
#include "UserInterface/Controls/KvRotaryKnob.h"
#include "UserInterface/Controls/KvToggleButton.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"

namespace
{
using KV::UI::KvRotaryKnob;
using KvRotaryKnobTest = KV::Test::KvUITest;
using KvButtonTest = KV::Test::KvUITest;

struct KnobCall
{
    double value;
    bool final;
};

// One drag on a fresh knob, which stands at 0.5. The expected calls are listed in order, and the
// press itself makes none.
struct KnobCase
{
    const char* name;
    // Both 0 and 1 leave the knob continuous; 5 puts the positions 1 / (5 - 1) = 0.25 apart.
    int steps;
    bool shift;
    std::vector<int> dy; // pointer y relative to the press, in order
    double expected_value;
    std::vector<KnobCall> expected_calls;
};

// Drags as a user does, through the window: 200 pixels sweep the range (1000
// with Shift), steps snap, a release after a drag that moved the value
// commits, one without movement does not.
TEST_F(KvRotaryKnobTest, DragsGiveTheTabledValuesAndCallbacks)
{
    // 10 pixels up give 0.5 + 10 / 200 = 0.55, with Shift 0.5 + 10 / 1000 = 0.51. Going down, 100
    // pixels already reach 0.0, so the move on to 250 is clamped to the same value and makes no
    // second call. With 5 steps, 20 pixels give 0.6, which snaps back to 0.5, while 25 give 0.625,
    // the midpoint, which snaps up to 0.75. A drag that returns to its start still counts as
    // moved, so 0.5 is committed.
    const std::vector<KnobCase> cases = {
        {"10 px up", 0, false, {0, -10}, 0.55, {{0.55, false}, {0.55, true}}},
        {"10 px up with Shift", 0, true, {0, -10}, 0.51, {{0.51, false}, {0.51, true}}},
        {"250 px down clamps", 0, false, {0, 100, 250}, 0.0, {{0.0, false}, {0.0, true}}},
        {"5 steps: 20 px stay, 25 px move", 5, false, {0, -20, -25}, 0.75, {{0.75, false}, {0.75, true}}},
        {"one step is continuous", 1, false, {0, -10}, 0.55, {{0.55, false}, {0.55, true}}},
        {"away and back commits the moved value", 0, false, {0, -20, 0}, 0.5,
         {{0.6, false}, {0.5, false}, {0.5, true}}},
        {"press and release in place", 0, false, {0}, 0.5, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvRotaryKnob knob;
        knob.setBounds(20, 100, 21, 21);
        KV::Test::KvTestWindow window(knob, 60, 260);
        knob.setNumberOfSteps(c.steps);
        std::vector<KnobCall> calls;
        knob.onValueChange = [&](double value, bool final) {
            calls.push_back({value, final});
            return value;
        };
        std::vector<juce::Point<int>> path;
        // The path is in the knob's own coordinates, with the press in its middle. JUCE keeps
        // sending a drag to the component that was pressed, so points beyond the knob and the
        // window still count.
        for (int dy : c.dy)
            path.push_back({10, 10 + dy});
        KV::Test::dragMouse(knob, path, c.shift ? juce::ModifierKeys::shiftModifier : 0);
        EXPECT_NEAR(knob.getValue(), c.expected_value, 1e-9);
        // Ends the test on a length mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(calls.size(), c.expected_calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_NEAR(calls[i].value, c.expected_calls[i].value, 1e-9) << "call " << i;
            EXPECT_EQ(calls[i].final, c.expected_calls[i].final) << "call " << i;
        }
    }
}

TEST_F(KvRotaryKnobTest, DoubleClickSetsTheDefaultAsAFinalValue)
{
    KvRotaryKnob knob;
    knob.setBounds(10, 10, 21, 21);
    KV::Test::KvTestWindow window(knob, 60, 60);
    // Starts away from the default, so that the double click has a value to change. The callback
    // is attached after both setters, so the list holds only what the mouse causes.
    knob.setValue(0.9);
    knob.setDefaultValue(0.25);
    std::vector<KnobCall> calls;
    knob.onValueChange = [&](double value, bool final) {
        calls.push_back({value, final});
        return value;
    };
    KV::Test::doubleClickMouse(knob, {10, 10});
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.25);
    // back() on an empty vector is undefined, so an empty list has to end the test here. Calls
    // before the last one are left open.
    ASSERT_FALSE(calls.empty());
    EXPECT_DOUBLE_EQ(calls.back().value, 0.25);
    EXPECT_TRUE(calls.back().final);
    // A disabled knob ignores the mouse.
    knob.setEnabled(false);
    // 40 pixels up would add 40 / 200 = 0.2 and give 0.45 if the knob still reacted.
    KV::Test::dragMouse(knob, {{10, 10}, {10, -30}});
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.25);
}

TEST_F(KvButtonTest, APlainClickTogglesAToggleButton)
{
    KV::UI::KvToggleButton button("Normalize");
    button.setBounds(10, 10, 150, 25);
    KV::Test::KvTestWindow window(button, 200, 50);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    KV::Test::clickMouse(button);
    EXPECT_TRUE(button.getToggleState());
    // x 100 lies well to the right of the box, so the button has to react beyond it.
    KV::Test::clickMouse(button, {100, 12});
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(clicks, 2);
}

// A toggle button of width 0 sizes itself to box, gap and text.
TEST_F(KvButtonTest, AToggleButtonOfWidthZeroFitsItsText)
{
    KV::UI::KvToggleButton button("WAV");
    button.setSize(0, 25);
    button.resized();
    // The font comes from the label itself, so the expected width is measured with the font in
    // use. The tolerance of 1.0 below covers the rounding of the text width to whole pixels.
    const juce::Font font = dynamic_cast<juce::Label*>(button.getChildComponent(0))->getFont();
    // Box 15 and gap 10 (style dimensions 13 and 6), then the text.
    EXPECT_NEAR(button.getWidth(), 25.0 + font.getStringWidthFloat("WAV"), 1.0);
    EXPECT_EQ(button.getChildComponent(0)->getX(), 25);
}

// Black is none of the colours the icon tests expect, so a matching pixel shows that the button
// recoloured the drawable.
std::unique_ptr<juce::Drawable> blackSquare()
{
    auto path = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle(0.0f, 0.0f, 10.0f, 10.0f);
    path->setPath(square);
    path->setFill(juce::Colours::black);
    return path;
}

// The icon in the square (margin, margin, H - 2 margin) in the state's colour:
// 1 normal, 2 on or pressed, 3 disabled; the rest of the button stays empty.
TEST_F(KvButtonTest, DrawableButtonsShowTheirIconInTheStatesColour)
{
    KV::UI::KvDrawableButton button;
    button.setDrawables(blackSquare(), 5);
    button.setSize(100, 30);
    // The disabled case is also on, so the disabled colour has to win over the on colour.
    const struct
    {
        const char* state;
        bool enabled;
        bool on;
        juce::uint32 colour;
    } cases[] = {{"normal", true, false, 0xFFD8D852}, {"on", true, true, 0xFF79C4E4}, {"disabled", false, true, 0xFF808080}};
    for (const auto& c : cases)
    {
        button.setEnabled(c.enabled);
        button.setToggleState(c.on, juce::dontSendNotification);
        const juce::Image image = button.createComponentSnapshot(button.getLocalBounds());
        // With height 30 and margin 5 the icon covers pixels 5 to 24 both ways: (15, 15) is near
        // its middle, (6, 23) just inside its lower left corner, and x 27 just right of it. Alpha
        // 0 means that nothing was painted there.
        KV_EXPECT_PIXEL(image, 15, 15, c.colour) << c.state;
        KV_EXPECT_PIXEL(image, 6, 23, c.colour) << c.state;
        EXPECT_EQ(image.getPixelAt(27, 15).getAlpha(), 0) << c.state;
        EXPECT_EQ(image.getPixelAt(60, 15).getAlpha(), 0) << c.state;
    }
}

TEST_F(KvButtonTest, AnalysisModeButtonsShowTheirDotsOnlyWhenEnabled)
{
    KV::UI::KvAnalysisModeButton button;
    button.setDrawables(blackSquare(), 5);
    button.setSize(40, 30);
    button.setIssueIndicators(true, true);
    juce::Image image = button.createComponentSnapshot(button.getLocalBounds());
    KV_EXPECT_PIXEL(image, 35, 22, 0xFFDBAD03); // warning dot at (32, 19)
    KV_EXPECT_PIXEL(image, 35, 14, 0xFFE10B0B); // error dot at (32, 11)
    // The indicators are not set again, so disabling alone has to remove the dots.
    button.setEnabled(false);
    image = button.createComponentSnapshot(button.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(35, 22).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(35, 14).getAlpha(), 0);
}
// Whole numbers round halves away from zero; the unit shows its display name.
TEST_F(KvButtonTest, ParameterLabelsShowValueAndUnit)
{
    KV::UI::KvParameterLabel label;
    label.setBounds(0, 0, 200, 20);
    // The casts depend on the order in which the label adds its children: 1 is the value, 2 the
    // unit.
    const auto* value = dynamic_cast<juce::Label*>(label.getChildComponent(1));
    const auto* unit = dynamic_cast<juce::Label*>(label.getChildComponent(2));
    EXPECT_EQ(value->getText(), "--");
    // The first argument is the number of decimals: 2.5 with none gives 3, where rounding halves
    // to even would give 2. The unit text follows the type of the length passed.
    label.setValue(0, units::length::micrometer_t(2.5));
    EXPECT_EQ(value->getText(), "3");
    EXPECT_EQ(unit->getText(), juce::String::fromUTF8("\xC2\xB5m"));
    label.setValue(2, units::length::millimeter_t(0.0526));
    EXPECT_EQ(value->getText(), "0.05");
    EXPECT_EQ(unit->getText(), "mm");
    // Unit at the right (23), the value left of it with a gap of 5.
    EXPECT_EQ(unit->getBounds(), juce::Rectangle<int>(177, 0, 23, 20));
    EXPECT_EQ(value->getBounds(), juce::Rectangle<int>(0, 0, 172, 20));
}
} // namespace
