#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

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
                auto& record = project.m_layout_settings.m_record_settings;
                record.m_record_layout.set(c.layout, ChangeOptions::SendNotification, ChangeSource::Assignment);
                auto items = {&record.m_lead_in_start_diameter, &record.m_lead_in_end_diameter,
                              &record.m_audio_end_diameter, &record.m_lock_out_diameter};
                std::size_t i = 0;
                for (auto* item : items)
                    item->set(millimeter_t(c.stored[i++]), ChangeOptions::SendNotification,
                              ChangeSource::Assignment);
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
} // namespace
