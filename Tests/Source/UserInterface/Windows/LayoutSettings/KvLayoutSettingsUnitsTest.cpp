#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>

#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Source/UserInterface/Windows/LayoutSettings/KvLayoutSettingsTestSupport.h"

namespace
{
using KV::Data::KvRecordLayout;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;
using Diameters = std::array<double, 4>;

Diameters diametersOf(const KV::Data::KvRecordSettings& record)
{
    return {record.m_lead_in_start_diameter.get().value(), record.m_lead_in_end_diameter.get().value(),
            record.m_audio_end_diameter.get().value(), record.m_lock_out_diameter.get().value()};
}

class KvLayoutSettingsUnitsTest : public KV::Test::KvLayoutSettingsTest
{
protected:
    void TearDown() override { setDisplayMetric(true); }
};

// A project cut in millimetres, the display switched to inches: the dialog
// opens unchanged, and an edit of another value written with Apply leaves
// every diameter and the groove width at their stored millimetres.
TEST_F(KvLayoutSettingsUnitsTest, InchesShownNeverRewriteTheStoredMillimetres)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    struct Case
    {
        const char* name;
        KvRecordLayout layout;
        Diameters stored;
        double min_land_mil; // typed by the user
    };
    // The metric standard diameters of each format, as a project saved in
    // millimetres holds them.
    const Case cases[] = {
        {"twelve_inch", KvRecordLayout::TwelveInch, {297.6, 292.1, 120.6, 106.4}, 0.5},
        {"ten_inch", KvRecordLayout::TenInch, {246.8, 241.8, 120.6, 106.4}, 0.75},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setDisplayMetric(true);
        changeProject(
            [&c](auto& project)
            {
                KV::Test::setRecordDiameters(project.m_layout_settings.m_record_settings, c.layout, c.stored);
                // As a project file gives it: the file's value, not a unit system's default.
                project.m_layout_settings.m_groove_settings.m_basic_width.set(
                    millimeter_t(0.05), ChangeOptions::SendNotification, ChangeSource::Setter);
            });
        ASSERT_EQ(diametersOf(projectLayout().m_record_settings), c.stored);

        // Seen once in millimetres and closed, as a user checks a project.
        auto* dialog = open();
        ASSERT_NE(dialog, nullptr);
        expectClean(*dialog);
        KV::Test::clickMouse(dialog->closeButton());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }));

        setDisplayMetric(false);
        EXPECT_EQ(diametersOf(projectLayout().m_record_settings), c.stored) << "switching units";

        dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isMetric());
        {
            const auto project = projectLayout();
            const auto& copy = dialog->layoutSettings();
            EXPECT_EQ(copy.m_lathe_settings.getHash(), project.m_lathe_settings.getHash());
            EXPECT_EQ(copy.m_pitch_control_settings.getHash(), project.m_pitch_control_settings.getHash());
            EXPECT_EQ(copy.m_record_settings.getHash(), project.m_record_settings.getHash());
            EXPECT_EQ(copy.m_groove_settings.getHash(), project.m_groove_settings.getHash());
        }
        expectClean(*dialog);
        EXPECT_EQ(diametersOf(dialog->layoutSettings().m_record_settings), c.stored);
        EXPECT_EQ(rotary(dialog->grooveGroup(), 0).unitLabel().getText(), "mil");
        const auto title = dialog->grooveGroup().getScreenBounds().removeFromTop(20);
        const juce::Image shot = KV::Test::captureRootWindowWhen(
            [&](const juce::Image& image)
            { return KV::Test::areaHoldsColour(image, title, juce::Colour(0xff79c4e4), 40); });
        ASSERT_TRUE(shot.isValid());
        KV::Test::writeArtefact(shot, juce::String("layout_settings_inches_") + c.name + ".png");

        // Return presses Ok, which has nothing to write.
        KV::Test::pressKey(*dialog, juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        EXPECT_EQ(diametersOf(projectLayout().m_record_settings), c.stored) << "Ok without an edit";

        // The minimum land edited in mils; nothing else moves.
        typeInto(dialog->grooveGroup(), 2, juce::String(c.min_land_mil));
        expectEdited(*dialog);
        KV::Test::clickMouse(dialog->applyButton());
        const auto written = projectLayout();
        EXPECT_NEAR(written.m_pitch_control_settings.m_min_land.get().value(), c.min_land_mil * 0.0254, 1e-9);
        EXPECT_EQ(diametersOf(written.m_record_settings), c.stored) << "Apply of another edit";
        EXPECT_EQ(written.m_groove_settings.m_basic_width.get().value(), 0.05);
        KV::Test::clickMouse(dialog->closeButton());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }));
    }
}

// What a knob of the dialog shows: its value and unit texts.
struct KvShownValue
{
    juce::String value;
    juce::String unit;
};

// Every length and pitch of the dialog as a user reads it, for two projects,
// in millimetres and in inches. The expected texts are worked out here from
// the stored millimetres alone: a micrometre is a thousandth of a
// millimetre, a mil a thousandth of an inch of 25.4 mm, a pitch of p mm is
// 25.4 / p lines per inch.
TEST_F(KvLayoutSettingsUnitsTest, EveryLengthAndPitchShowsInTheDisplayUnits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    struct Case
    {
        const char* name;
        double basic_width, second_width, min_land, marker_pitch, lead_out_pitch, min_depth_reduction;
        double marker_time;
    };
    const Case cases[] = {
        {"coarse", 0.065, 0.085, 0.0135, 1.45, 5.2, 0.01, 1.2},
        {"fine", 0.0432, 0.0711, 0.0381, 1.55, 9.0, 0.005, 0.6},
    };
    const juce::String micrometre = juce::String::fromUTF8("\xC2\xB5m");
    const auto micrometres = [](double mm) { return juce::String(static_cast<long long>(std::llround(mm * 1000.0))); };
    const auto mils = [](double mm) { return juce::String(mm / 25.4 * 1000.0, 2); };
    forEachCaseInBothUnits(
        cases,
        [&](const Case& c, bool metric)
        {
            changeProject(
                [&c](auto& project)
                {
                    auto& groove = project.m_layout_settings.m_groove_settings;
                    auto& pitch = project.m_layout_settings.m_pitch_control_settings;
                    const auto set = [](auto& item, double value)
                    { item.set(millimeter_t(value), ChangeOptions::SendNotification, ChangeSource::Setter); };
                    set(groove.m_basic_width, c.basic_width);
                    set(groove.m_second_width, c.second_width);
                    set(pitch.m_min_land, c.min_land);
                    set(groove.m_marker_pitch, c.marker_pitch);
                    set(groove.m_lead_out_pitch, c.lead_out_pitch);
                    set(pitch.m_min_depth_reduction, c.min_depth_reduction);
                    groove.m_marker_time.set(units::time::second_t(c.marker_time), ChangeOptions::SendNotification,
                                             ChangeSource::Setter);
                    pitch.m_automation_enabled.set(true, ChangeOptions::SendNotification, ChangeSource::Setter);
                });
            auto* dialog = open();
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->isMetric(), metric);

            const auto width = [&](double mm)
            { return metric ? KvShownValue{micrometres(mm), micrometre} : KvShownValue{mils(mm), "mil"}; };
            const auto pitch = [&](double mm)
            {
                return metric ? KvShownValue{juce::String(mm, 1), "mm"}
                              : KvShownValue{juce::String(25.4 / mm, 1), "lpi"};
            };
            struct Row
            {
                const char* name;
                KV::UI::KvControlGroup& group;
                int row;
                KvShownValue expected;
            };
            const Row rows[] = {
                {"basic width", dialog->grooveGroup(), 0, width(c.basic_width)},
                {"second width", dialog->grooveGroup(), 1, width(c.second_width)},
                {"minimum land", dialog->grooveGroup(), 2, width(c.min_land)},
                {"marker time", dialog->markerGroup(), 0, {juce::String(c.marker_time, 1), "s"}},
                {"marker pitch", dialog->markerGroup(), 1, pitch(c.marker_pitch)},
                {"lead-out pitch", dialog->leadOutGroup(), 0, pitch(c.lead_out_pitch)},
                // Depth reduction stays in micrometres in both systems.
                {"depth reduction", dialog->pitchControlGroup(), 1, {micrometres(c.min_depth_reduction), micrometre}},
            };
            for (const auto& r : rows)
            {
                auto& control = rotary(r.group, r.row);
                EXPECT_EQ(control.valueLabel().getText(), r.expected.value) << r.name;
                EXPECT_EQ(control.unitLabel().getText(), r.expected.unit) << r.name;
            }
            KV::Test::clickMouse(dialog->closeButton());
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return !m_window->isVisible(); }));
        });
}
} // namespace
