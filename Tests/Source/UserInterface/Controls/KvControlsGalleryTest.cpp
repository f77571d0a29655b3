/*
 * Builds one window with the controls at fixed places, opens its dropdown, captures the screen and
 * probes single pixels and label texts in the result. KvControlsGallery owns both the data items
 * and the controls bound to them, and the test finds controls by their index in a group, so the
 * order of the addControl() calls is part of the checks. The test goes through fixed stages: build
 * the gallery, have another thread take the write lock, show the window, open the list, wait until
 * both windows are painted, probe, close the list, then click a switch. The screenshots are also
 * written out as artefacts.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Controls/KvAnalysisModeButton.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvFileControl.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "UserInterface/Controls/KvSpinner.h"
#include "UserInterface/Controls/KvSwitchableControlGroup.h"
#include "UserInterface/Controls/KvTextControl.h"
#include "UserInterface/Controls/KvToggleButton.h"
#include "Utilities/KvFile.h"

namespace
{
using KV::Data::ItemId;
using KV::Data::KvIssueFilter;
using units::length::millimeter_t;
using FilterItem = KV::Data::KvSettingsEnumItem<KvIssueFilter>;
using Um = KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::micrometer_t>;
using Mil = KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::mil_t>;
using Inch = KV::UI::KvRotaryControl<KV::Data::KvMillimetreRangeItem, units::length::inch_t>;

// The layout uses absolute coordinates, so the window has to stay wide enough for the right
// column, which ends at 980 + 280 = 1260.
constexpr int controls_gallery_width = 1280;
constexpr int controls_gallery_height = 853;

// The four colour scales of the initial settings, one row each (width,
// depth, land, velocity), the table stretched over the row.
class KvColourStrip : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        const KV::Data::KvAnalysisParameter rows[] = {
            KV::Data::KvAnalysisParameter::Width, KV::Data::KvAnalysisParameter::Depth,
            KV::Data::KvAnalysisParameter::Land, KV::Data::KvAnalysisParameter::Velocity};
        // At the gallery's strip height of 120 each row gets 30 pixels.
        const int row_height = getHeight() / 4;
        for (int row = 0; row < 4; ++row)
        {
            const auto& table = m_map.getTable(rows[row]);
            for (int x = 0; x < getWidth(); ++x)
            {
                // Multiplying before dividing spreads the table over the width and keeps the index
                // below its size, since x stays below the width. With a table of 10 entries and
                // 280 columns, the last column gives 279 * 10 / 280 = 9. A width of 0 never
                // reaches the division, because the loop does not run.
                const auto& c = table[static_cast<std::size_t>(x) * table.size() / static_cast<std::size_t>(getWidth())];
                g.setColour(juce::Colour::fromFloatRGBA(c.r, c.g, c.b, 1.0f));
                // One pixel is left free above and below, so neighbouring rows are separated by
                // two pixels of background.
                g.fillRect(x, row * row_height + 1, 1, row_height - 2);
            }
        }
    }

private:
    // Built together with the strip, and its constructor reads the settings, so a strip has to
    // exist before another thread takes the write lock.
    KV::UI::KvColourMap m_map;
};

// A raised panel for the spinner to darken.
class KvPanel : public juce::Component
{
public:
    // Painted through the style interface, so the panel has the colours of the current style
    // rather than fixed ones.
    void paint(juce::Graphics& g) override
    {
        InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->drawPanel(g, getLocalBounds().toFloat());
    }
};

// The array owns the label, so the reference is valid only as long as the array keeps it. The
// label is not made visible here; the constructor adds all captions to the gallery at its end.
juce::Label& caption(juce::OwnedArray<juce::Label>& labels, const juce::String& text, juce::Rectangle<int> bounds)
{
    auto* label = labels.add(new juce::Label({}, text));
    label->setBounds(bounds);
    return *label;
}

class KvControlsGallery : public juce::Component
{
public:
    KvControlsGallery()
    {
        // An opaque component promises JUCE to paint its whole area, which paint() keeps by
        // filling it.
        setOpaque(true);
        // The third argument is the value the item starts with. 0.05 mm and 25.4 mm are chosen
        // lengths whose conversions the test checks later as 50 µm, 1.97 mil and 1.000 inch.
        m_width.setRange(millimeter_t(0.02), millimeter_t(0.12), millimeter_t(0.05));
        m_diameter.setRange(millimeter_t(0.0), millimeter_t(400.0), millimeter_t(25.4));
        // The order of the pool is the order of the segments: Errors only is selected and has
        // index 1, which the test probes as the lit one.
        m_filter.setValuePool({KvIssueFilter::WarningsAndErrors, KvIssueFilter::ErrorsOnly, KvIssueFilter::WarningsOnly},
                              KvIssueFilter::ErrorsOnly);
        // A path other than the default given at construction, so this row shows the path and its
        // reset button while the row above shows the default text and hides the button.
        m_changed_folder.set(juce::File("/srv/masters/Side A"), Orlisk::Typewrapper::ChangeOptions::None,
                             Orlisk::Typewrapper::ChangeSource::Setter);

        // Left: a column group, a row group and a switchable group.
        m_column.setGroupTitle("Folders");
        // Height 0 is enough for the groups, since each one sets its own height as controls are
        // added.
        m_column.setBounds(20, 20, 400, 0);
        m_column.addControl(new KV::UI::KvFileControl(m_default_folder, "Select Export Directory"), 0);
        m_column.addControl(new KV::UI::KvFileControl(m_changed_folder, "Select Export Directory"), 0);
        m_column.addControl(new KV::UI::KvSwitchControl(m_switch_on, true, 0), 0);
        m_column.addControl(new KV::UI::KvSwitchControl(m_switch_off, true, 0), 0);
        m_row.setGroupTitle("Formats");
        // Chosen before the buttons are added, because a size of 0 is turned into 35 in the column
        // layout and would then be kept as the width.
        m_row.setHorizontalLayout(true);
        // Has to follow the column's addControl() calls: only then does getBottom() include its
        // controls. The switchable group below depends on the row in the same way.
        m_row.setBounds(20, m_column.getBottom() + 20, 400, 0);
        for (const char* name : {"WAV", "AIFF", "FLAC"})
            m_row.addControl(new KV::UI::KvToggleButton(name), 0);
        // Index 1 is the AIFF button, so one of the three is shown switched on.
        dynamic_cast<juce::Button*>(m_row.getControl(1))->setToggleState(true, juce::dontSendNotification);
        m_switchable.setGroupTitle("Notes");
        m_switchable.setBounds(20, m_row.getBottom() + 20, 400, 0);
        m_switchable.addControl(new KV::UI::KvTextControl(m_text), 100);

        // Middle: knobs, enumeration controls, an open dropdown and rotary rows.
        const double knob_values[] = {0.0, 0.5, 1.0};
        // The knobs stand 70 pixels apart at x 480, 550 and 620, each with its value 4 pixels
        // below its lower edge at y 80.
        for (int i = 0; i < 3; ++i)
        {
            auto* knob = m_knobs.add(new KV::UI::KvRotaryKnob());
            knob->setValue(knob_values[i]);
            knob->setBounds(480 + i * 70, 40, 40, 40);
            caption(m_captions, juce::String(knob_values[i], 1), {480 + i * 70, 84, 40, 20})
                .setJustificationType(juce::Justification::centred);
        }
        // The segmented, radio and dropdown controls are all bound to m_filter, so they show one
        // and the same selection.
        m_segmented = std::make_unique<KV::UI::KvSegmentedControl<FilterItem>>(m_filter, 0);
        m_segmented->setExtraButtonCallback([] {});
        m_segmented->setTopLeftPosition(480, 120);
        // Moving a component does not make JUCE call resized(), so it is called here to have the
        // control lay itself out. The same holds for the radio control below.
        m_segmented->resized();
        m_radio = std::make_unique<KV::UI::KvRadioControl<FilterItem>>(m_filter, 0);
        m_radio->setTopLeftPosition(480, 170);
        m_radio->resized();
        m_dropdown = std::make_unique<KV::UI::KvDropdownControl<FilterItem>>(m_filter);
        m_dropdown->setBounds(480, 230, 380, 0);
        m_rotary.setGroupTitle("Rotary");
        m_rotary.setBounds(480, 400, 380, 0);
        // Two of the rows share m_width and differ only in the unit shown. The second argument is
        // the number of decimals: 0, 2 and 3 give 50, 1.97 and 1.000.
        m_rotary.addControl(new Um(m_width, 0, 0, 0), 0);
        m_rotary.addControl(new Mil(m_width, 2, 0, 0), 0);
        m_rotary.addControl(new Inch(m_diameter, 3, 40, 0), 0);

        // Right: analysis mode buttons, the spinner over a panel, the scales.
        auto* style = InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
        // Covers the four combinations of the two indicators. The last button has both, which is
        // why the dot probes use index 3.
        const bool dots[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
        for (int i = 0; i < 4; ++i)
        {
            auto* button = m_mode_buttons.add(new KV::UI::KvAnalysisModeButton());
            button->setDrawables(style->getDrawable(KV::UI::Style::DrawableId{i + 1}), 5);
            button->setBounds(980 + i * 60, 40, 45, 30);
            button->setIssueIndicators(dots[i][0], dots[i][1]);
        }
        m_mode_buttons[3]->setToggleState(true, juce::dontSendNotification);
        m_panel.setBounds(980, 110, 280, 140);
        // Exactly over the panel, so a probe in the spinner sees its shade on the panel's colour.
        m_spinner.setBounds(m_panel.getBounds());
        m_strip.setBounds(980, 290, 280, 120);
        caption(m_captions, "Width / Depth / Land / Velocity", {980, 412, 280, 20});

        // JUCE paints children in the order they were added, so the panel has to come before the
        // spinner that darkens it.
        for (juce::Component* child : std::initializer_list<juce::Component*>{
                 &m_column, &m_row, &m_switchable, m_segmented.get(), m_radio.get(), m_dropdown.get(), &m_rotary,
                 &m_panel, &m_spinner, &m_strip})
            addAndMakeVisible(child);
        for (auto* child : m_knobs)
            addAndMakeVisible(child);
        for (auto* child : m_mode_buttons)
            addAndMakeVisible(child);
        for (auto* child : m_captions)
            addAndMakeVisible(child);
        setSize(controls_gallery_width, controls_gallery_height);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF1C1C1C)); }

    // The items are declared before the controls bound to them. Members are built in this order
    // and destroyed in reverse, so no control outlives its item; m_switchable even takes
    // m_group_switch in its initializer.
    KV::Data::KvSettingsFileItem m_default_folder{
        ItemId::ExportPath, KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserHome)};
    KV::Data::KvSettingsFileItem m_changed_folder{
        ItemId::DefaultAudioDataDirectory,
        KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserHome)};
    KV::Data::KvSettingsFlagItem m_switch_on{ItemId::SafetyGroove, true};
    // Starts off, so that the click at the end of the test has a change to make.
    KV::Data::KvSettingsFlagItem m_switch_off{ItemId::AutoEcho, false};
    KV::Data::KvSettingsFlagItem m_group_switch{ItemId::EffectEnabled, true};
    KV::Data::KvSettingsTextItem m_text{ItemId::StudioInfo, "Studio Nord\nCutting room 2"};
    KV::Data::KvMillimetreRangeItem m_width{ItemId::BasicWidth};
    KV::Data::KvMillimetreRangeItem m_diameter{ItemId::LeadInStartDiameter};
    FilterItem m_filter{ItemId::IssueLevelFilter};

    KV::UI::KvControlGroup m_column;
    KV::UI::KvControlGroup m_row;
    KV::UI::KvSwitchableControlGroup m_switchable{m_group_switch};
    juce::OwnedArray<KV::UI::KvRotaryKnob> m_knobs;
    std::unique_ptr<KV::UI::KvSegmentedControl<FilterItem>> m_segmented;
    std::unique_ptr<KV::UI::KvRadioControl<FilterItem>> m_radio;
    std::unique_ptr<KV::UI::KvDropdownControl<FilterItem>> m_dropdown;
    KV::UI::KvControlGroup m_rotary;
    juce::OwnedArray<KV::UI::KvAnalysisModeButton> m_mode_buttons;
    KvPanel m_panel;
    KV::UI::KvSpinner m_spinner;
    KvColourStrip m_strip;
    juce::OwnedArray<juce::Label> m_captions;
};

using KvControlsGalleryTest = KV::Test::KvUITest;

// Every kind of control on one screen, with the dropdown open, while
// another thread holds the project-data write lock: the controls work
// without it and the lock guard stays silent.
TEST_F(KvControlsGalleryTest, TheControlsGalleryShowsEveryControl)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvControlsGallery gallery; // the colour map reads the settings before the lock is taken
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    // Without the lock held by the other thread the rest would prove nothing, so the test ends
    // here if it was not taken.
    ASSERT_TRUE(writer.isHeld());
    gallery.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    gallery.setTopLeftPosition(0, 0);
    gallery.setVisible(true);
    // A click needs a window peer and a place on screen, and both arrive only while messages are
    // being handled.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return gallery.isShowing() && gallery.getPeer() != nullptr; }));

    // The dropdown opened by a click, as a user opens it.
    KV::Test::clickMouse(gallery.m_dropdown->comboBox());
    // Becomes null by itself when the list is deleted, so the checks below notice a closed
    // dropdown instead of using a dangling pointer.
    juce::Component::SafePointer<juce::Component> popup;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        auto& desktop = juce::Desktop::getInstance();
        // The list opens as a desktop window of its own, so it is found as the showing desktop
        // component that is not the gallery.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent(i) != &gallery && desktop.getComponent(i)->isShowing())
                popup = desktop.getComponent(i);
        return popup != nullptr;
    }));
    // Once the gallery and the list are painted (each window paints whole).
    auto& on_switch = *dynamic_cast<KV::UI::KvSwitchControl*>(gallery.m_column.getControl(2));
    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        {
            // With the list gone there is nothing left to wait for; the capture ends and the
            // assertion after it reports the reason.
            if (popup == nullptr)
                return true;
            // One pixel is tested in each window, because the gallery and the list are painted
            // separately. Screen positions index the shot directly, as both count from the corner
            // of the root window.
            const auto in_switch = on_switch.switchButton().getScreenBounds().getTopLeft() +
                                   juce::Point<int>(3, on_switch.switchButton().getHeight() / 2);
            const auto in_list = popup->getScreenBounds().getTopRight() + juce::Point<int>(-4, 4);
            return KV::Test::isNearColour(shot.getPixelAt(in_switch.x, in_switch.y), juce::Colour(0xFFD8D852)) &&
                   KV::Test::isNearColour(shot.getPixelAt(in_list.x, in_list.y), juce::Colour(0xFF404040));
        });
    ASSERT_NE(popup.getComponent(), nullptr) << "the dropdown closed again";
    ASSERT_TRUE(screen.isValid());
    const auto file = KV::Test::writeArtefact(screen, "gallery-controls.png");
    EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();
    KV::Test::writeArtefact(screen.getClippedImage({0, 0, 640, 360}), "gallery-controls-left.png");

    // Turns an offset inside a component into a screen position, so the probes still hit when a
    // control moves within the gallery.
    const auto at = [](juce::Component& component, int dx, int dy) {
        return component.getScreenBounds().getTopLeft() + juce::Point<int>(dx, dy);
    };
    const auto probe = [&](juce::Point<int> point, juce::uint32 argb, const char* what) {
        KV_EXPECT_PIXEL(screen, point.x, point.y, argb) << " (" << what << ")";
    };

    // The switches: the inner track in colour 1 when on, colour 3 when off.
    auto& on = *dynamic_cast<KV::UI::KvSwitchControl*>(gallery.m_column.getControl(2));
    auto& off = *dynamic_cast<KV::UI::KvSwitchControl*>(gallery.m_column.getControl(3));
    // The switch that is on is probed near its left end, the one that is off near its right end.
    probe(at(on.switchButton(), 3, on.switchButton().getHeight() / 2), 0xFFD8D852, "switch on");
    probe(at(off.switchButton(), on.switchButton().getWidth() - 3, off.switchButton().getHeight() / 2), 0xFF808080,
          "switch off");
    EXPECT_EQ(on.stateLabel().getText(), "On");
    EXPECT_EQ(off.stateLabel().getText(), "Off");
    // The knob at 0.5 points straight up; at 0 the top is the body's colour.
    probe(at(*gallery.m_knobs[1], 20, 6), 0xFFD8D852, "knob 0.5 pointer");
    probe(at(*gallery.m_knobs[0], 20, 6), 0xFF333333, "knob 0 top");
    // The selected segment (Errors only) and an unselected one.
    probe(at(*gallery.m_segmented->button(1), 3, 3), 0xFF4C4C4C, "segment on");
    probe(at(*gallery.m_segmented->button(2), 3, 3), 0xFF333333, "segment off");
    // The analysis dots.
    const int h = gallery.m_mode_buttons[3]->getHeight();
    // With a button height of 30 the probes are (35, 22) and (35, 14), right of the square that
    // holds the icon.
    probe(at(*gallery.m_mode_buttons[3], h + 5, h - 8), 0xFFDBAD03, "warning dot");
    probe(at(*gallery.m_mode_buttons[3], h + 5, h - 16), 0xFFE10B0B, "error dot");
    // The spinner darkens the panel's colour 8 by a quarter.
    probe(at(gallery.m_spinner, 20, 20), juce::Colour(0xFF333333).overlaidWith(juce::Colour(0x40000000)).getARGB(),
          "spinner over panel");
    // The scales: width and land red at the left, velocity blue at the left and red at the right.
    const int row = gallery.m_strip.getHeight() / 4;
    // A row is 30 high, so the probes lie at y 15 for the width scale and 3 * 30 + 15 = 105 for
    // velocity, clear of the unpainted pixels at the row edges. The last column is getWidth() - 1.
    probe(at(gallery.m_strip, 1, row / 2), 0xFFE41253, "width scale at min");
    probe(at(gallery.m_strip, gallery.m_strip.getWidth() - 1, row / 2), 0xFF004079, "width scale at max");
    probe(at(gallery.m_strip, 1, 3 * row + row / 2), 0xFF004079, "velocity scale at 0");
    probe(at(gallery.m_strip, gallery.m_strip.getWidth() / 2, 3 * row + row / 2), 0xFF5DDF7D, "velocity scale middle");
    probe(at(gallery.m_strip, gallery.m_strip.getWidth() - 1, 3 * row + row / 2), 0xFFE41253, "velocity scale at max");
    // The open dropdown's list.
    probe(popup->getScreenBounds().getTopRight() + juce::Point<int>(-4, 4), 0xFF404040, "dropdown list");

    // What the widgets show.
    auto& default_folder = *dynamic_cast<KV::UI::KvFileControl*>(gallery.m_column.getControl(0));
    auto& changed_folder = *dynamic_cast<KV::UI::KvFileControl*>(gallery.m_column.getControl(1));
    EXPECT_EQ(default_folder.pathLabel().getText(), "Default (User Home Directory)");
    EXPECT_FALSE(default_folder.resetButton().isVisible());
    EXPECT_EQ(changed_folder.pathLabel().getText(), "/srv/masters/Side A");
    EXPECT_TRUE(changed_folder.resetButton().isVisible());
    // 0.05 mm is 50 µm, and 0.05 / 0.0254 = 1.9685 mil is rounded to 1.97; 25.4 mm is exactly one
    // inch and keeps its three decimals.
    EXPECT_EQ(dynamic_cast<Um*>(gallery.m_rotary.getControl(0))->valueLabel().getText(), "50");
    EXPECT_EQ(dynamic_cast<Mil*>(gallery.m_rotary.getControl(1))->valueLabel().getText(), "1.97");
    EXPECT_EQ(dynamic_cast<Inch*>(gallery.m_rotary.getControl(2))->valueLabel().getText(), "1.000");
    // Closed first, because an open list could take the next click for itself.
    gallery.m_dropdown->comboBox().hidePopup();

    // The controls work while the lock is held elsewhere.
    KV::Test::clickMouse(off.switchButton());
    // The click has to reach the data item as well as the label, although another thread holds the
    // write lock.
    EXPECT_TRUE(gallery.m_switch_off.get());
    EXPECT_EQ(off.stateLabel().getText(), "On");
    // Confirms that the lock was held through the click, so the checks above did not pass because
    // it had been released early.
    ASSERT_TRUE(writer.isHeld());
}
} // namespace
