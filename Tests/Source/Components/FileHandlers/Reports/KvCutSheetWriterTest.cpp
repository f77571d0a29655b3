/*
 * Compares the HTML that KvCutSheetWriter generates with expected text, mostly byte for byte: the
 * settings description, the project header and the whole page written to a file. Tests of the
 * settings first fill the layout through setLayout, then override single values, and only then
 * generate, because the writer is given no layout and reads what the fixture holds at that moment.
 * Expected strings are put together from the row, list and group builders plus the helpers of the
 * test class. Where only a few values matter, the output goes through KvHtmlDocument and is
 * queried with XPath instead.
 */
#include "Components/FileHandlers/Reports/KvCutSheetWriter.h"
#include "Source/Components/FileHandlers/Reports/KvHtmlDocument.h"
#include "Source/Components/FileHandlers/Reports/KvReportPageParts.h"
#include "Source/Components/FileHandlers/Reports/KvReportTestFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::Data;
using namespace KV::Test::ReportPage;
using KV::FileHandling::KvCutSheetWriter;
using KV::Test::KvHtmlDocument;

// Sits inside the key of a row, so with the tags stripped the key reads "Input Sensitivity1)". The
// XPath queries further down have to use that text.
const std::string footnote_mark = "<small><sup>1)</sup></small>";
// Follows the closed Calibration group instead of standing inside it; the line break at its end is
// part of the compared bytes.
const std::string calibration_footnote =
    "<span class='footnote'><sup>1) </sup>Calibration values re 0 dB analog studio level</span>\n";

// The group helpers repeat values that setLayout stores, such as -6.0 dBFS or the 12 inch layout.
// Changing a value there means changing the helper and every golden that shows it.
class KvCutSheetWriterTest : public KV::Test::KvReportTestFixture
{
protected:
    // Every value the description can show, stored explicitly.
    void setLayout(KvPitchComputer pitch_computer)
    {
        auto& lathe = layout().m_lathe_settings;
        auto& pitch_control = layout().m_pitch_control_settings;
        auto& record = layout().m_record_settings;
        auto& groove = layout().m_groove_settings;
        store(lathe.m_lathe_model, KvLatheModel::VMS80);
        store(lathe.m_pitch_computer, pitch_computer);
        store(lathe.m_input_sensitivity, units::KV::level::pseudo_dB_t(-6.0));
        store(lathe.m_velocity_calibration, KvVelocityCalibration::DIN);
        // Gets a row of its own only under a custom calibration, as "8.00" cm/s; with DIN the row
        // is absent.
        store(lathe.m_peak_velocity, units::velocity::centimeters_per_second_t(8.0));
        store(record.m_record_layout, KvRecordLayout::TwelveInch);
        store(record.m_playback_speed, KvPlaybackSpeed::ThirtyThree);
        // The four diameters show up only for a custom record layout. The end of the lead-in is
        // captioned "Program Start Diameter", and lies just 0.1 mm from the start value, so the
        // two rows stay distinguishable even in inches (11.496 and 11.500).
        storeMm(record.m_lead_in_start_diameter, 292.0);
        storeMm(record.m_lead_in_end_diameter, 292.1);
        storeMm(record.m_audio_end_diameter, 120.6);
        storeMm(record.m_lock_out_diameter, 106.4);
        // Widths are stored in millimetres but shown in µm or mil: 0.05 mm gives "50" or, divided
        // by 0.0254, "1.97".
        storeMm(groove.m_basic_width, 0.05);
        storeMm(groove.m_second_width, 0.075);
        // Comes out as "37.5" µm, which shows that a fraction survives while whole values such as
        // 50 carry no decimals.
        storeMm(groove.m_minimum_width, 0.0375);
        storeMm(pitch_control.m_min_land, 0.01);
        store(groove.m_marker_time, units::time::second_t(1.2));
        // In imperial units a pitch turns into lines per inch, the reciprocal: 25.4 / 1.2 = 21.17,
        // shown as "21.2".
        storeMm(groove.m_marker_pitch, 1.2);
        store(groove.m_marker_second_width, true);
        store(pitch_control.m_automation_enabled, true);
        store(pitch_control.m_min_depth_reduction, units::length::millimeter_t(0.005));
        store(pitch_control.m_vertical_offset, units::KV::level::pseudo_dB_t(0.0));
        // A positive level gets an explicit plus sign ("+0.5"), whereas the vertical offset of
        // zero above has none.
        store(pitch_control.m_lateral_offset, units::KV::level::pseudo_dB_t(0.5));
        store(groove.m_safety_groove, true);
        store(groove.m_lead_in_second_width, true);
        storeMm(groove.m_lead_out_pitch, 6.4);
        store(groove.m_lead_out_second_width, false);
        storeMm(groove.m_lead_in_pitch, 0.1);
        store(groove.m_lead_in_revolutions, units::KV::count::revolutions_t(2.5));
        store(pitch_control.m_pitch_control_algorithm, KvPitchControlAlgorithm::Fast);
        store(pitch_control.m_pitch_control_mode, KvPitchControlMode::Eco);
    }

    std::string description(bool metric) const
    {
        // A new writer for each call, so the text reflects the values stored last. The second
        // argument concerns the track list, which is no part of this description.
        return KvCutSheetWriter(metric, true).generateParametersDescription().toStdString();
    }

    static std::string latheGroup(const std::string& pitch_computer)
    {
        // The lathe model is fixed to the one from setLayout; only the caption of the pitch
        // computer varies between tests.
        return group("Lathe", row("Lathe Emulation", "Neumann VMS 80") + row("Pitch Computer", pitch_computer));
    }
    static std::string calibrationGroup(const std::string& nested = {})
    {
        // An empty `nested` stands for the DIN calibration. Any other text switches the caption to
        // "Custom" and lands right after that row, still inside the group.
        return group("Calibration", row("Input Sensitivity" + footnote_mark, "dBFS", "-6.0") +
                                        row("Velocity Calibration" + footnote_mark,
                                            nested.empty() ? "DIN (8 cm/s peak stereo)" : "Custom") +
                                        nested) +
               calibration_footnote;
    }
    static std::string recordGroup(const std::string& layout_text = "12\xE2\x80\xB3 / 30 cm",
                                   const std::string& nested = {})
    {
        // The nested list comes between the layout row and the playback speed. Special signs are
        // spelled as UTF-8 bytes, so the comparison doesn't depend on the encoding of the source.
        return group("Record",
                     row("Record Layout", layout_text) + nested + row("Playback Speed", "33 \xE2\x85\x93 rpm"));
    }
};

// VMS80 control unit, metric: five groups after the record, widths in µm
// (general notation), pitches in mm, levels signed.
TEST_F(KvCutSheetWriterTest, Vms80MetricGolden)
{
    setLayout(KvPitchComputer::VMS80);
    // Lead-in pitch, lead-in revolutions, minimum width, pitch algorithm and pitch mode are stored
    // too but belong to Pitch18. An exact comparison fails if one of them slips in here.
    const std::string expected =
        latheGroup("Neumann VSA-80 Control Unit") + calibrationGroup() + recordGroup() +
        group("Groove", row("Basic Width", micro, "50") + row("Second Width", micro, "75") +
                            row("Minimum Land", micro, "10")) +
        group("Marker", row("Duration", "s", "1.2") + row("Pitch", "mm", "1.2") + row("Second Width", "YES")) +
        group("Pitch and Depth Control", row("Automation", "YES") + row("Min Depth Reduction", micro, "5") +
                                             row("Vertical Offset", "dB", "0.0") +
                                             row("Lateral Offset", "dB", "+0.5")) +
        group("Lead In", row("Safety Groove", "YES") + row("Second Width", "YES")) +
        group("Lead Out", row("Pitch", "mm", "6.4") + row("Second Width", "NO")) + "<hr>\n";
    EXPECT_EQ(description(true), expected);
}

// The same layout in imperial units, with a custom velocity calibration (its
// peak velocity nested under it) and automation off (the depth rows go).
TEST_F(KvCutSheetWriterTest, Vms80ImperialGoldenWithCustomCalibrationAndAutomationOff)
{
    setLayout(KvPitchComputer::VMS80);
    // Both overrides must follow setLayout, which stores DIN and an enabled automation.
    store(layout().m_lathe_settings.m_velocity_calibration, KvVelocityCalibration::Custom);
    store(layout().m_pitch_control_settings.m_automation_enabled, false);
    // Lead-out pitch: 25.4 / 6.4 = 3.97, shown as "4.0" lpi. Minimum land: 0.01 / 0.0254 = 0.394,
    // shown as "0.39" mil.
    const std::string expected =
        latheGroup("Neumann VSA-80 Control Unit") + calibrationGroup(list(row("Peak Velocity", "cm/s", "8.00"))) +
        recordGroup() +
        group("Groove", row("Basic Width", "mil", "1.97") + row("Second Width", "mil", "2.95") +
                            row("Minimum Land", "mil", "0.39")) +
        group("Marker", row("Duration", "s", "1.2") + row("Pitch", "lpi", "21.2") + row("Second Width", "YES")) +
        group("Pitch and Depth Control", row("Automation", "NO")) +
        group("Lead In", row("Safety Groove", "YES") + row("Second Width", "YES")) +
        group("Lead Out", row("Pitch", "lpi", "4.0") + row("Second Width", "NO")) + "<hr>\n";
    EXPECT_EQ(description(false), expected);
}

// The Pitch18 pitch computer has its own three groups; its pitch and mode
// captions are those of the item ids.
TEST_F(KvCutSheetWriterTest, Pitch18MetricGolden)
{
    setLayout(KvPitchComputer::Pitch18);
    // "Second Width" is a yes/no row here, while VMS80 lists the width itself under Groove. There
    // is no automation row although automation is stored as enabled, and the depth reduction is
    // listed without it.
    const std::string expected =
        latheGroup("FLoKaSon Pitch98/13/18 [experimental]") + calibrationGroup() + recordGroup() +
        group("Groove", row("Basic Width", micro, "50") + row("Minimum Land", micro, "10") +
                            row("Marker Time", "s", "1.2") + row("Second Width", "YES") +
                            row("Safety Groove", "YES")) +
        group("Advanced", row("Marker Pitch", "mm", "1.2") + row("Lead In Pitch", "mm", "0.1") +
                              row("Lead In Time", "revs", "2.5") + row("Minimum Width", micro, "37.5")) +
        group("Pitch and Depth Control", row("Pitch Algorithm", "Fast") + row("Pitch Mode", "Eco") +
                                             row("Min Depth Reduction", micro, "5")) +
        "<hr>\n";
    EXPECT_EQ(description(true), expected);
}

// A custom record layout nests its four diameters under the layout row; any
// pitch computer but VMS80 and Pitch18 shows only lathe, calibration and record.
TEST_F(KvCutSheetWriterTest, CustomRecordLayoutGoldensInBothUnitSystems)
{
    setLayout(KvPitchComputer::VMS70);
    store(layout().m_record_settings.m_record_layout, KvRecordLayout::Custom);
    // `values` must be in the order of the rows: lead-in start, program start, program end,
    // lock-out.
    const auto expected = [](const std::string& unit, const std::vector<std::string>& values)
    {
        return latheGroup("Neumann VMS 70") + calibrationGroup() +
               recordGroup("Custom", list(row("Lead In Start Diameter", unit, values[0]) +
                                          row("Program Start Diameter", unit, values[1]) +
                                          row("Program End Diameter", unit, values[2]) +
                                          row("Lock Out Diameter", unit, values[3]))) +
               "<hr>\n";
    };
    EXPECT_EQ(description(true), expected("mm", {"292.0", "292.1", "120.6", "106.4"}));
    // Inches have three decimals: 120.6 / 25.4 = 4.7480 gives "4.748".
    EXPECT_EQ(description(false), expected("in", {"11.496", "11.500", "4.748", "4.189"}));

    // The record layout is still custom in this loop. Comparing the complete list of headings
    // catches an additional group as well as a missing one.
    for (const auto other : {KvPitchComputer::Zuma, KvPitchComputer::DJR, KvPitchComputer::Vantrel})
    {
        store(layout().m_lathe_settings.m_pitch_computer, other);
        const KvHtmlDocument page("<html><body>" + description(true) + "</body></html>");
        EXPECT_EQ(page.texts("//h3"), (std::vector<std::string>{"Lathe", "Calibration", "Record"}));
    }
}

struct LevelCase
{
    // Also carries the number of revolutions in the second loop of the test below.
    double decibels;
    const char* text;
};

TEST_F(KvCutSheetWriterTest, SignedLevelsAndRevolutions)
{
    setLayout(KvPitchComputer::Pitch18);
    // -0.04 rounds to zero at one decimal but keeps its minus sign, unlike a true zero.
    for (const LevelCase& level : {LevelCase{6.0, "+6.0"}, LevelCase{-12.0, "-12.0"}, LevelCase{0.0, "0.0"},
                                   LevelCase{-0.04, "-0.0"}})
    {
        store(layout().m_lathe_settings.m_input_sensitivity, units::KV::level::pseudo_dB_t(level.decibels));
        const KvHtmlDocument page(description(true));
        EXPECT_EQ(page.text("//li[span[@class='key']='Input Sensitivity1)']/span[@class='value']"), level.text);
        EXPECT_EQ(page.text("//li[span[@class='key']='Input Sensitivity1)']/span[@class='unit']"), "dBFS");
    }
    // Revolutions use general notation without a sign: 2.0 loses its decimals, 1.4 keeps one.
    for (const LevelCase& revolutions : {LevelCase{1.4, "1.4"}, LevelCase{2.0, "2"}})
    {
        store(layout().m_groove_settings.m_lead_in_revolutions, units::KV::count::revolutions_t(revolutions.decibels));
        const KvHtmlDocument page(description(true));
        EXPECT_EQ(page.text("//li[span[@class='key']='Lead In Time']/span[@class='value']"), revolutions.text);
    }
}

// A whole cut sheet, byte for byte: head, header with every project text,
// settings, and the track tables with their times.
TEST_F(KvCutSheetWriterTest, WholePageGoldenWithTrackList)
{
    setLayout(KvPitchComputer::VMS80);
    setMetadata("Night Drive", "ND-01", "Demo Band", "Label", "Cut hot.");
    setStudio("Studio One");
    auto& side_a = project().getSideRef(0);
    side_a.addTrack(track("Intro", 1 * rate));
    side_a.addTrack(track("Second", 2 * rate));
    side_a.addTrack(track("Third", 3 * rate));
    auto& side_b = project().addSide();
    // Track lengths are seconds times the rate: 11 * 60 gives 11:00.000, and the 65 seconds of the
    // next track bring the side to 12:05.000.
    side_b.addTrack(track("Long", 11 * 60 * rate));
    side_b.addTrack(track("Short", 65 * rate));
    // A side without tracks still gets its page and table, with nothing but a total of 00:00.000.
    project().addSide();

    const auto file = m_scratch.file("Cut Sheet.html");
    KvCutSheetWriter writer(true, true);
    writer.write(file, true, true);

    const auto table_head = [](const std::string& label)
    {
        return "<h3>" + label + "</h3>\n<table class='tracks'>\n<tr>\n<th class='index'>#</th>\n<th class='title'>Title</th>\n"
               "<th class='timestamp'>Start</th>\n<th class='timestamp'>End</th>\n<th class='timestamp'>Duration</th>\n</tr>\n";
    };
    const auto track_row = [](const std::string& number, const std::string& title, const std::string& start,
                              const std::string& end_time, const std::string& duration)
    {
        return "<tr>\n<td class='index'>" + number + "</td>\n<td class='title'>" + title +
               "</td>\n<td class='timestamp'>" + start + "</td>\n<td class='timestamp'>" + end_time +
               "</td>\n<td class='timestamp'>" + duration + "</td>\n</tr>\n";
    };
    const auto total_row = [](const std::string& total)
    {
        return "<tr>\n<td></td>\n<td></td>\n<td></td>\n<td class='summary'>Total</td><td class='timestamp'>" + total +
               "</td>\n</tr>\n";
    };
    // Each track starts where the previous one ended, and every side counts from zero again. The
    // "Tracks" heading stands on the first page only, the time footnote on each.
    const std::string tracks =
        "<div class='page'>\n<h2>Tracks</h2>\n" + table_head("A") +
        track_row("1", "Intro", "00:00.000", "00:01.000", "00:01.000") +
        track_row("2", "Second", "00:01.000", "00:03.000", "00:02.000") +
        track_row("3", "Third", "00:03.000", "00:06.000", "00:03.000") + total_row("00:06.000") + "</table>\n" +
        time_footnote + "</div>\n" + "<div class='page'>\n" + table_head("B") +
        track_row("1", "Long", "00:00.000", "11:00.000", "11:00.000") +
        track_row("2", "Short", "11:00.000", "12:05.000", "01:05.000") + total_row("12:05.000") + "</table>\n" +
        time_footnote + "</div>\n" + "<div class='page'>\n" + table_head("C") + total_row("00:00.000") +
        "</table>\n" + time_footnote + "</div>\n";
    const std::string header = titleBlock(writer.app_icon().toStdString(), "Night Drive") +
                               list(row("Studio Info", "Studio One") + row("Project Id", "ND-01") +
                                    row("Artist", "Demo Band") + row("Client", "Label") + row("Comments", "Cut hot.")) +
                               "</div>\n";
    // Taken from the writer itself, so this test checks only where the settings stand in the page;
    // their content is covered by the goldens above.
    const std::string settings = description(true);
    EXPECT_EQ(readBytes(file), head("Night Drive") + header + settings + tracks + page_end);

    // The settings can be left out; the track list follows the constructor.
    KvCutSheetWriter(true, true).write(file, false, false);
    // The same file is written again with a shorter page, so equality also proves that nothing of
    // the earlier content remains.
    EXPECT_EQ(readBytes(file), head("Night Drive") + header + tracks + page_end);
    // The constructor's flag wins: no track list appears even though both arguments of write are
    // true.
    KvCutSheetWriter(true, false).write(file, true, true);
    EXPECT_EQ(readBytes(file), head("Night Drive") + header + settings + page_end);
}

struct HeaderCase
{
    const char* name;
    std::string studio;
    std::string comments;
    // The list items and what follows the list, before the division ends.
    std::string items;
    // Holds the comment block when the comments are too long for their row, otherwise empty.
    std::string after_list;
};

// Comments up to 70 bytes stay in the row, longer ones (counted in UTF-8
// bytes) move to a block after the list; studio text of several lines, or
// one line in angle brackets, is kept preformatted.
TEST_F(KvCutSheetWriterTest, HeaderRowsForStudioAndComments)
{
    const std::string seventy(70, 'c');
    std::string accented = "R";
    for (int i = 0; i < 35; ++i)
        accented += "\xC3\xA9";
    // Adds up to 1 + 35 * 2 + 3 = 74 bytes in only 39 characters. Counting characters would leave
    // this text in the row, so the case tells the two ways of counting apart.
    accented += "sum";
    ASSERT_LE(juce::String::fromUTF8(accented.c_str()).length(), 40);
    ASSERT_GT(accented.size(), 70u);
    const std::string preformatted_key = "<li class='preformatted'><span class='key'>Studio Info</span>";
    const std::vector<HeaderCase> cases = {
        {"nothing entered", "", "", "", ""},
        {"70 bytes", "", seventy, row("Comments", seventy), ""},
        {"71 bytes", "", seventy + "d", "<li><span class='key'>Comments</span></li>\n",
         "<span class='comment_block'>" + seventy + "d</span>"},
        {"40 accented characters", "", accented, "<li><span class='key'>Comments</span></li>\n",
         "<span class='comment_block'>" + accented + "</span>"},
        {"studio lines", "Studio\nRoom 2", "",
         preformatted_key + "<span class='preformatted'>Studio\nRoom 2</span></li>\n", ""},
        {"studio in brackets", "<Mastering>", "",
         preformatted_key + "<span class='preformatted'>&lt;Mastering&gt;</span></li>\n", ""},
        {"studio opening bracket only", "<Mastering", "", row("Studio Info", "&lt;Mastering"), ""},
    };
    // One writer serves all cases; setMetadata and setStudio replace the texts each time, so no
    // case inherits from the one before.
    KvCutSheetWriter writer(true, true);
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        setMetadata("T", "", "", "", test_case.comments);
        setStudio(test_case.studio);
        // Project id, artist and client are empty in every case and must produce no rows. With
        // nothing entered at all, the list itself is still written.
        EXPECT_EQ(writer.generateProjectHeader().toStdString(),
                  titleBlock(writer.app_icon().toStdString(), "T") + list(test_case.items) + test_case.after_list +
                      "</div>\n");
    }
}
} // namespace
