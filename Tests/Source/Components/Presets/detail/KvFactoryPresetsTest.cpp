/*
 * Pins down the factory presets embedded in the program: the size of each text, the descriptors,
 * every setting listed in the tables, and the refusal of damaged texts. The file handler supplies
 * the texts and the preset serializer turns each one into an item; the tests then compare the
 * items with tables indexed by load order. Index i stands for the same preset in each table and
 * has position index i + 1. Indexes 0 to 3 are the DIN presets and 4 to 7 the NAB ones, each group
 * in the order default LP, long cut, fixed pitch, seven inch single. An edit to an embedded preset
 * therefore needs the matching edit here.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>

#include <units.h>

#include "Components/Presets/detail/KvPresetFileHandler.h"
#include "Components/Presets/detail/KvPresetSerializer.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"

namespace
{
using namespace KV::Data;
using KV::Preset::FileStatus;
using KV::Preset::KvPresetFileHandler;
using KV::Preset::KvPresetItem;
using KV::Preset::KvPresetSerializer;

// Brings bools, plain numbers and quantities of the units library to a double, so that one table
// can hold them. The branch is chosen at compile time because unit_cast accepts only unit types. A
// quantity gives the number in the unit it is held in; nothing is converted.
template <class V>
double numberOf(const V& value)
{
    if constexpr (std::is_arithmetic_v<V>)
        return static_cast<double>(value);
    else
        return units::unit_cast<double>(value);
}

using Column = std::array<double, 8>;
using Flags = std::array<bool, 8>;

// Loads the presets straight through the serializer, without the file handler's own load, so a
// failure here points to the texts or to their reading.
class KvFactoryPresetsTest : public KV::Test::KvPresetTest
{
protected:
    std::vector<KvPresetItem::Ptr> loadAll()
    {
        std::vector<KvPresetItem::Ptr> items;
        for (const auto& text : KvPresetFileHandler::getFactoryPresetTexts())
        {
            // A fresh pointer for each text: a load that fails leaves the pointer as it was, so
            // one shared by all rounds would pass the preceding preset off as this one.
            KvPresetItem::Ptr item;
            EXPECT_EQ(KvPresetSerializer().loadFactoryPresetFromBinaryData(text, item), FileStatus::Ok);
            items.push_back(item);
        }
        return items;
    }
};

TEST_F(KvFactoryPresetsTest, EmbedsTheEightDocumentsInLoadOrder)
{
    // Lengths in UTF-8 bytes without a terminating zero. They catch edits that the value tables
    // would not notice, such as changed white space or line ends.
    const std::array<int, 8> sizes = {2360, 2370, 2394, 2367, 2379, 2386, 2412, 2385};
    const auto texts = KvPresetFileHandler::getFactoryPresetTexts();
    // The check must stop the test, because the loop runs over the texts and would index past the
    // eight sizes if there were more.
    ASSERT_EQ(texts.size(), 8u);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].getNumBytesAsUTF8(), static_cast<std::size_t>(sizes[i])) << i;
}

TEST_F(KvFactoryPresetsTest, DescriptorsMatchTheTable)
{
    struct Row
    {
        const char* name;
        const char* id;
        const char* description;
    };
    // Each description serves one DIN and one NAB preset, so the four texts cover eight rows. They
    // are compared character by character and must repeat the embedded spelling exactly.
    const char* lp = "Default settings to cut a standard LP with focus on safe playback.";
    const char* long_cut = "Optimized settings to cut a long groove with focus on optimized space usage.";
    const char* fixed = "Default settings with automatic Pitch & Depth control disabled; ideal for Land and Depth Analysis.";
    const char* single = "Default settings for a standard Seven Inch Single optmized for a safe playback.";
    const Row rows[] = {
        {"VMS-80 12\" Default LP (DIN)", "30256889eb9044ea96032b947058f949", lp},
        {"VMS-80 12\" Long Cut (DIN)", "123f621250d34163bdcf62a0ff0b578f", long_cut},
        {"VMS-80 12\" Fixed Pitch (DIN)", "f2d3443585ce431691f8f12d7914799b", fixed},
        {"VMS-80 7\" Single (DIN)", "660721356f9f48eeaeb66b4f436ac80a", single},
        {"VMS-80 12\" Default LP (NAB)", "34bd78048263400f9c30fbc06435116f", lp},
        {"VMS-80 12\" Long Cut (NAB)", "878b4181dde9487bba62a90a215fc562", long_cut},
        {"VMS-80 12\" Fixed Pitch (NAB)", "275f10bd0e574c17a8e3c077b682ee7e", fixed},
        {"VMS-80 7\" Single (NAB)", "b1bcb2b95ed34b5a91cc38a5b5d11979", single},
    };
    const auto items = loadAll();
    ASSERT_EQ(items.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Adds the position, counted from 1, to each failure message of this round, so the failing
        // preset can be told from the others.
        SCOPED_TRACE(i + 1);
        const auto preset = items[i]->getPresetPtr();
        EXPECT_EQ(preset->getName(), rows[i].name);
        EXPECT_EQ(preset->getId().toStdString(), rows[i].id);
        EXPECT_EQ(preset->getDescription(), rows[i].description);
        // The position index follows the load order: the first text has 1 and the last has 8.
        EXPECT_EQ(preset->getPositionIndex(), static_cast<int>(i) + 1);
        EXPECT_TRUE(preset->isFactoryPreset());
        // A preset fresh from its text counts as neither modified nor default; only the factory
        // mark is set.
        EXPECT_FALSE(preset->isModified());
        EXPECT_FALSE(preset->isDefaultPreset());
        // There is no file behind these presets, so the item carries this fixed text in place of a
        // file name.
        EXPECT_EQ(items[i]->getFilename(), "No File. Loaded from Memory.");
    }
}

TEST_F(KvFactoryPresetsTest, SettingsMatchTheTable)
{
    const auto items = loadAll();
    ASSERT_EQ(items.size(), 8u);
    // The return type is spelled out because a lambda without it would return the settings by
    // value and copy them at each call.
    const auto settings = [&items](std::size_t i) -> const KvProjectSettings& { return items[i]->getSettings(); };

    // One row for each numeric setting and one column for each preset. For example, in the row
    // LeadInStartDiameter the columns 3 and 7 hold 172.2 and the others 297.6, because those two
    // are the seven inch presets.
    const std::pair<const char*, Column> numbers[] = {
        {"InputSensitivity", {-6, -6, 0, -6, -6, -6, -6, -6}},
        {"PeakVelocity", {8, 8, 8, 8, 5, 5, 5, 5}},
        {"MinLand", {0.01, 0.005, 0.075, 0.01, 0.01016, 0.00508, 0.0762, 0.00508}},
        {"MinDepthReduction", {0.005, 0.01, 0.005, 0.005, 0.005, 0.01, 0.005, 0.005}},
        {"VerticalOffset", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"LateralOffset", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"LeadInStartDiameter", {297.6, 297.6, 297.6, 172.2, 297.6, 297.6, 297.6, 172.2}},
        {"LeadInEndDiameter", {292.1, 292.1, 292.1, 168.3, 292.1, 292.1, 292.1, 168.3}},
        {"AudioEndDiameter", {120.6, 120.6, 120.6, 108, 120.6, 120.6, 120.6, 108}},
        {"LockOutDiameter", {106.4, 106.4, 106.4, 97.4, 106.4, 106.4, 106.4, 97.4}},
        {"BasicWidth", {0.05, 0.045, 0.05, 0.05, 0.0508, 0.04064, 0.0508, 0.0508}},
        {"SecondWidth", {0.075, 0.07, 0.075, 0.075, 0.06985, 0.06985, 0.06985, 0.0762}},
        {"LeadInPitch", {1.2, 1.2, 1.2, 1.2, 1.5875, 1.5875, 1.5875, 1.5875}},
        {"LeadInRevolutions", {2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5}},
        {"MarkerPitch", {1.2, 1.2, 1.2, 1.2, 1.5875, 1.5875, 1.5875, 1.5875}},
        {"MarkerTime", {1.2, 0.9, 1.2, 1.2, 1.2, 0.9, 1.2, 0.9}},
        {"LeadOutPitch", {6.4, 6.4, 6.4, 6.4, 6.35, 6.35, 6.35, 6.35}},
        {"GrooveWidthWarningThreshold", {0.025, 0.025, 0.025, 0.025, 0.0254, 0.0254, 0.0254, 0.0254}},
        {"GrooveDepthWarningThreshold", {0.075, 0.075, 0.075, 0.075, 0.0762, 0.0762, 0.0762, 0.0762}},
        {"LandWidthWarningThreshold", {0.01, 0.005, 0.01, 0.01, 0.01016, 0.005, 0.01016, 0.00508}},
        {"StylusVelocityWarningThreshold", {10, 10, 10, 15, 10, 10, 10, 15}},
    };
    // Finds the value that belongs to a row by the row's name, since the members have different
    // types and cannot share one member pointer.
    const auto number = [&settings](const std::string& member, std::size_t i) -> double
    {
        const auto& s = settings(i);
        const auto& lathe = s.m_layout_settings.m_lathe_settings;
        const auto& pitch = s.m_layout_settings.m_pitch_control_settings;
        const auto& record = s.m_layout_settings.m_record_settings;
        const auto& groove = s.m_layout_settings.m_groove_settings;
        const auto& analysis = s.m_analysis_settings;
        if (member == "InputSensitivity") return numberOf(lathe.m_input_sensitivity.get());
        if (member == "PeakVelocity") return numberOf(lathe.m_peak_velocity.get());
        if (member == "MinLand") return numberOf(pitch.m_min_land.get());
        if (member == "MinDepthReduction") return numberOf(pitch.m_min_depth_reduction.get());
        if (member == "VerticalOffset") return numberOf(pitch.m_vertical_offset.get());
        if (member == "LateralOffset") return numberOf(pitch.m_lateral_offset.get());
        if (member == "LeadInStartDiameter") return numberOf(record.m_lead_in_start_diameter.get());
        if (member == "LeadInEndDiameter") return numberOf(record.m_lead_in_end_diameter.get());
        if (member == "AudioEndDiameter") return numberOf(record.m_audio_end_diameter.get());
        if (member == "LockOutDiameter") return numberOf(record.m_lock_out_diameter.get());
        if (member == "BasicWidth") return numberOf(groove.m_basic_width.get());
        if (member == "SecondWidth") return numberOf(groove.m_second_width.get());
        if (member == "LeadInPitch") return numberOf(groove.m_lead_in_pitch.get());
        if (member == "LeadInRevolutions") return numberOf(groove.m_lead_in_revolutions.get());
        if (member == "MarkerPitch") return numberOf(groove.m_marker_pitch.get());
        if (member == "MarkerTime") return numberOf(groove.m_marker_time.get());
        if (member == "LeadOutPitch") return numberOf(groove.m_lead_out_pitch.get());
        if (member == "GrooveWidthWarningThreshold") return numberOf(analysis.m_groove_width_warning_threshold.get());
        if (member == "GrooveDepthWarningThreshold") return numberOf(analysis.m_groove_depth_warning_threshold.get());
        if (member == "LandWidthWarningThreshold") return numberOf(analysis.m_land_width_warning_threshold.get());
        // What no branch above has matched ends here, which is right for
        // StylusVelocityWarningThreshold alone. A new row needs a branch of its own, or it would
        // be compared with this threshold.
        return numberOf(analysis.m_stylus_velocity_warning_threshold.get());
    };
    // The comparison is exact, without a tolerance: the literal in the table and the number in the
    // preset text must give the same double.
    for (const auto& [member, column] : numbers)
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(number(member, i), column[i]) << member << " of preset " << i + 1;

    // Automation is off at indexes 2 and 6, the fixed pitch presets; auto echo is off at 1 and 5,
    // the long cuts; and 3 and 7 are the seven inch singles.
    const Flags automation = {true, true, false, true, true, true, false, true};
    const Flags auto_echo = {true, false, true, true, true, false, true, true};
    const Flags twelve_inch = {true, true, true, false, true, true, true, false};
    for (std::size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i + 1);
        const auto& s = settings(i);
        const auto& lathe = s.m_layout_settings.m_lathe_settings;
        const auto& pitch = s.m_layout_settings.m_pitch_control_settings;
        const auto& record = s.m_layout_settings.m_record_settings;
        const auto& groove = s.m_layout_settings.m_groove_settings;
        EXPECT_EQ(lathe.m_lathe_model.get(), KvLatheModel::VMS80);
        EXPECT_EQ(lathe.m_pitch_computer.get(), KvPitchComputer::VMS80);
        // The calibration splits the list in the middle: indexes 0 to 3 use DIN, 4 to 7 use NAB.
        EXPECT_EQ(lathe.m_velocity_calibration.get(), i < 4 ? KvVelocityCalibration::DIN : KvVelocityCalibration::NAB);
        EXPECT_EQ(pitch.m_automation_enabled.get(), automation[i]);
        EXPECT_EQ(pitch.m_auto_echo.get(), auto_echo[i]);
        EXPECT_EQ(pitch.m_pitch_control_algorithm.get(), KvPitchControlAlgorithm::Fast);
        EXPECT_EQ(pitch.m_pitch_control_mode.get(), KvPitchControlMode::Eco);
        // The record size decides the speed as well: twelve inch goes with ThirtyThree, seven inch
        // with FourtyFive.
        EXPECT_EQ(record.m_record_layout.get(), twelve_inch[i] ? KvRecordLayout::TwelveInch : KvRecordLayout::SevenInch);
        EXPECT_EQ(record.m_playback_speed.get(), twelve_inch[i] ? KvPlaybackSpeed::ThirtyThree : KvPlaybackSpeed::FourtyFive);
        // These four flags follow the record size too, on for twelve inch and off for seven inch.
        // A failure names the preset but not which of the four flags differs.
        for (const bool flag : {groove.m_safety_groove.get(), groove.m_lead_in_second_width.get(),
                                groove.m_marker_second_width.get(), groove.m_lead_out_second_width.get()})
            EXPECT_EQ(flag, twelve_inch[i]);
        EXPECT_EQ(s.m_analysis_settings.m_issue_sorting.get(), KvIssueSorting::Timestamp);
        EXPECT_EQ(s.m_analysis_settings.m_issue_level_filter.get(), KvIssueFilter::WarningsAndErrors);
        EXPECT_EQ(s.m_preview_settings.m_preview_stylus.get(), KvPreviewStylus::Elliptical);
        EXPECT_EQ(s.m_preview_settings.m_preview_cartridge.get(), KvPreviewCartridge::MovingMagnet);
    }
}

TEST_F(KvFactoryPresetsTest, RefusesBrokenTextsAndKeepsThePointer)
{
    const juce::String good = KvPresetFileHandler::getFactoryPresetTexts().front();
    // The second text lacks its last two characters, so the JSON is never closed. The third is
    // well formed but has its root member renamed, so the lookup of the preset finds nothing.
    const juce::String texts[] = {"", good.substring(0, good.length() - 2), good.replace("\"preset\"", "\"other\"")};
    for (const auto& text : texts)
    {
        // The pointer starts with an item of its own, so that a load that cleared or replaced it
        // on failure would be noticed.
        const auto before = std::make_shared<KvPresetItem>();
        KvPresetItem::Ptr item = before;
        EXPECT_EQ(KvPresetSerializer().loadFactoryPresetFromBinaryData(text, item), FileStatus::Failed);
        // Compares the addresses held by the two pointers: the caller must still have the same
        // item, not merely an equal one.
        EXPECT_EQ(item, before);
    }
}
} // namespace
