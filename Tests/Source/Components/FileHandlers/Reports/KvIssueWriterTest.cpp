/*
 * Checks the issue page of KvIssueWriter against mark-up put together here from string pieces.
 * Each test fills the fixture's project with issues, sets the options in m_export and then either
 * writes a whole file and compares its bytes, or asks for the issue list alone and compares or
 * searches that text. The issue level is given with each issue rather than worked out from the
 * peak and the threshold, so a test decides both independently. Where only numbering and structure
 * matter, the list is parsed and queried by XPath.
 */
#include "Components/FileHandlers/Reports/KvIssueWriter.h"
#include "Source/Components/FileHandlers/Reports/KvHtmlDocument.h"
#include "Source/Components/FileHandlers/Reports/KvReportPageParts.h"
#include "Source/Components/FileHandlers/Reports/KvReportTestFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::Data;
using namespace KV::Test::ReportPage;
using KV::FileHandling::KvIssueWriter;
using KV::Test::KvHtmlDocument;

// Compared byte for byte, so the blank before the equals sign in "class ='issue'" has to stay as
// the writer puts it.
const std::string yellow = "<td class ='issue'><span class='marker' style='background: #FFD700;'></span></td>";
const std::string red = "<td class ='issue'><span class='marker' style='background: #E0201B;'></span></td>";
// The description heading spans two columns because each row has a marker cell and a text cell
// below it. With index, start and duration this makes five columns, which the closing row of
// table_end spans.
const std::string table_head = "<table class='issue'>\n<tr>\n<th class='index'>#</th>\n"
                               "<th class='title' colspan='2'>Description</th>\n<th class='timestamp'>Start</th>\n"
                               "<th class='timestamp'>Duration</th>\n</tr>\n";
const std::string table_end = "<tr><td colspan='5'></td></tr></table>\n";

// The caller passes the value together with its unit and the blank between them, since that blank
// is not the same in every section.
std::string threshold(const std::string& text) { return " Warning Threshold: " + text + "<br>\n<br>\n"; }

class KvIssueWriterTest : public KV::Test::KvReportTestFixture
{
protected:
    // These values give the threshold lines expected below: 0.025 mm is shown as 25 micrometres,
    // 0.075 mm as 75, 0.01 mm as 10, and the velocity as 10 cm/s. m_export keeps its defaults,
    // with which all four quantities are listed.
    KvIssueWriterTest()
    {
        setMetric(true);
        setThresholds(0.025, 0.075, 0.01, 10.0);
    }
    // The arguments follow the order of the sections on the page. All are bool, so a swapped pair
    // would compile and select the wrong section.
    void selectParameters(bool velocity, bool width, bool depth, bool land)
    {
        store(m_export.m_export_issue_velocity, velocity);
        store(m_export.m_export_issue_width, width);
        store(m_export.m_export_issue_depth, depth);
        store(m_export.m_export_issue_land, land);
    }
    // A new writer is made for each call, so nothing from an earlier list can reach the next one
    // when a test loops over cases.
    std::string issueList() const { return KvIssueWriter(m_export).generateIssueList().toStdString(); }
};

// The example side (one width warning of 0.0253 mm at 2 s for 0.5 s) in a
// whole page, byte for byte.
TEST_F(KvIssueWriterTest, WholePageGoldenOfTheExampleSide)
{
    // The number, client and comments are left empty, and the expected header has a row for the
    // artist only: an empty field produces no row.
    setMetadata("Night Drive", "", "Demo Band", "", "");
    store(m_export.m_issue_level_filter, KvIssueFilter::WarningsAndErrors);
    store(m_export.m_issue_sorting, KvIssueSorting::Timestamp);
    // Start and stop are sample positions at 48000 Hz: 96000 / 48000 gives 00:02.000, and the
    // 24000 samples up to 120000 give 00:00.500. The peak lies slightly above the 0.025 mm
    // threshold and is still listed, because the stored level decides.
    addIssue(project().getSideRef(0), issue(KvAnalysisParameter::Width, KvIssueLevel::Warning, 96000, 120000, 0.0253));

    const auto file = m_scratch.file("Issues.html");
    // Kept in a variable because the expected page below needs the icon mark-up of this writer.
    KvIssueWriter writer(m_export);
    writer.write(file, true);

    // A selected section without issues still shows its threshold, with "No Issues" in the
    // heading. Here the velocity threshold has the narrow blank before its unit, unlike the
    // velocity section with a table in the row cases.
    const std::string side =
        "<h3>Side A</h3>\n" "<h4>Stylus Velocity: No Issues</h4>\n" + threshold("10" + narrow + "cm/s") +
        "<h4>Groove Width</h4>\n" + threshold("25" + narrow + micro) + table_head +
        "<tr class='issue'>\n<td class='index'>1</td>\n" + yellow +
        "<td class='issue'>Groove width reaches a minimum value of 25.3" + narrow + micro +
        ".<br>Try reducing stereo width for low frequencies.</td>\n"
        "<td class='timestamp'>00:02.000</td>\n<td class='timestamp'>00:00.500</td>\n</tr>\n" +
        table_end + "<h4>Groove Depth: No Issues</h4>\n" + threshold("75" + narrow + micro) +
        "<h4>Land: No Issues</h4>\n" + threshold("10" + narrow + micro) + time_footnote + "</div>\n";
    // There are two page divisions: the first closes after the metadata list, the second opens
    // with the Issues heading and is closed at the end of the side text. No break follows the
    // sorting line, as the side heading comes directly after it.
    const std::string expected = head("Night Drive") + titleBlock(writer.app_icon().toStdString(), "Night Drive") +
                                 list(row("Artist", "Demo Band")) + "</div>\n" +
                                 "<div class='page'>\n<h2>Issues</h2>\nIssue Level: Warnings and Errors<br>\n"
                                 "Issue Sorting: Timestamp" +
                                 side + page_end;
    EXPECT_EQ(readBytes(file), expected);
}

// Unselected quantities show only their heading; land joins it with " : ".
TEST_F(KvIssueWriterTest, UnselectedSectionsAndTheFilterAndSortingLines)
{
    selectParameters(false, false, false, false);
    store(m_export.m_issue_level_filter, KvIssueFilter::ErrorsOnly);
    store(m_export.m_issue_sorting, KvIssueSorting::Relevance);
    // An error passes the ErrorsOnly filter, so its absence from the page can only come from land
    // not being selected.
    addIssue(project().getSideRef(0), issue(KvAnalysisParameter::Land, KvIssueLevel::Error, 0, 10, 0.0));
    EXPECT_EQ(issueList(), "<div class='page'>\n<h2>Issues</h2>\nIssue Level: Errors only<br>\n"
                           "Issue Sorting: Relevance<h3>Side A</h3>\n"
                           "<h4>Stylus Velocity: Not selected</h4>\n<h4>Groove Width: Not selected</h4>\n"
                           "<h4>Groove Depth: Not selected</h4>\n<h4>Land : Not selected</h4>\n" +
                               time_footnote + "</div>\n");
}

// The parameter, level, peak and metric flag are the input of a case; the circle, cell and
// threshold line are what the page must then contain.
struct RowCase
{
    const char* name;
    KvAnalysisParameter parameter;
    KvIssueLevel level;
    // In millimetres for width, depth and land, in cm/s for velocity.
    double peak;
    // Changes lengths only: the velocity error runs with imperial units and still expects cm/s.
    bool metric;
    std::string circle;
    std::string cell;
    std::string threshold_line;
};

// One row per case: the circle (red only for width and land errors), the
// description with its value and the advice, and the section's threshold
// (velocity keeps an ordinary blank above a table).
TEST_F(KvIssueWriterTest, RowsByQuantityLevelAndUnits)
{
    // Peaks are rounded to one decimal and imperial thresholds to two: 0.0254 mm is 1.0 mil and
    // 0.0127 mm is 0.5 mil, while the thresholds 0.025 mm and 0.01 mm become 0.98 and 0.39 mil.
    // Width and land errors have a sentence without a value; velocity and depth errors keep the
    // peak.
    const std::vector<RowCase> cases = {
        {"velocity warning", KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 28.36, true, yellow,
         "Needle velocity reaches a peak value of 28.4" + narrow + "cm/s.<br>Try reducing overall volume or reduce "
         "high frequency levels.",
         " Warning Threshold: 10 cm/s"},
        {"velocity error", KvAnalysisParameter::Velocity, KvIssueLevel::Error, 40.0, false, yellow,
         "Needle velocity reaches a peak value of 40.0" + narrow + "cm/s.<br>Try reducing overall volume or reduce "
         "high frequency levels.",
         " Warning Threshold: 10 cm/s"},
        {"width error", KvAnalysisParameter::Width, KvIssueLevel::Error, -0.01, true, red,
         "Groove width falls below zero due to strong out-of-phase modulation.<br>Try reducing stereo width for low "
         "frequencies.",
         " Warning Threshold: 25" + narrow + micro},
        {"imperial width warning", KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0254, false, yellow,
         "Groove width reaches a minimum value of 1.0" + narrow + "mil.<br>Try reducing stereo width for low "
         "frequencies.",
         " Warning Threshold: 0.98" + narrow + "mil"},
        {"depth error", KvAnalysisParameter::Depth, KvIssueLevel::Error, 0.09, true, yellow,
         "Groove depth reaches a peak value of 90.0" + narrow + micro + ".<br>Try reducing stereo width for low "
         "frequencies.",
         " Warning Threshold: 75" + narrow + micro},
        {"land error", KvAnalysisParameter::Land, KvIssueLevel::Error, 0.0, true, red,
         "Land between grooves reaches zero, resulting in an overcut.<br>Try increasing land or reduce groove width.",
         " Warning Threshold: 10" + narrow + micro},
        {"land warning", KvAnalysisParameter::Land, KvIssueLevel::Warning, 0.005, true, yellow,
         "Land between grooves reaches a minimum value of 5.0" + narrow + micro +
             ".<br>Try increasing land or reduce groove width.",
         " Warning Threshold: 10" + narrow + micro},
        {"imperial land warning", KvAnalysisParameter::Land, KvIssueLevel::Warning, 0.0127, false, yellow,
         "Land between grooves reaches a minimum value of 0.5" + narrow + "mil.<br>Try increasing land or reduce "
         "groove width.",
         " Warning Threshold: 0.39" + narrow + "mil"},
    };
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        // The cases share one project. An issue left from the case before could add a second row
        // to the same table, and the expected text allows just one.
        project().getSideRef(0).clearIssues();
        setMetric(test_case.metric);
        // Starting at sample 48000 gives 00:01.000. Five samples last about 0.1 ms, which is shown
        // as 00:00.000.
        addIssue(project().getSideRef(0), issue(test_case.parameter, test_case.level, rate, rate + 5, test_case.peak));
        const std::string row = "<tr class='issue'>\n<td class='index'>1</td>\n" + test_case.circle +
                                "<td class='issue'>" + test_case.cell +
                                "</td>\n<td class='timestamp'>00:01.000</td>\n<td class='timestamp'>00:00.000</td>\n"
                                "</tr>\n";
        const std::string list_text = issueList();
        // Searched as one unbroken string, so the threshold must stand directly above the table
        // and the table must hold this single row. The other sections of the page are not
        // compared.
        EXPECT_NE(list_text.find(test_case.threshold_line + "<br>\n<br>\n" + table_head + row + table_end),
                  std::string::npos)
            << list_text;
    }
}

// Numbers restart for every quantity and every side; the second side opens
// its own page division.
TEST_F(KvIssueWriterTest, NumberingPerQuantityAndSide)
{
    // The second side is added before the address of the first is taken in the loop, so that
    // address is valid even if adding a side moves the others.
    auto& side_b = project().addSide();
    for (auto* side : {&project().getSideRef(0), &side_b})
        for (int i = 0; i < 2; ++i)
        {
            addIssue(*side, issue(KvAnalysisParameter::Depth, KvIssueLevel::Warning, i * rate, i * rate + 1, 0.08));
            addIssue(*side, issue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, i * rate, i * rate + 1, 11.0));
            // Info issues must neither be listed nor use up a number.
            addIssue(*side, issue(KvAnalysisParameter::Velocity, KvIssueLevel::Info, i * rate, i * rate + 1, 11.0));
        }
    const KvHtmlDocument page(issueList());
    // Two sides, two quantities and two warnings each make eight rows; the four info issues would
    // raise this to twelve.
    EXPECT_EQ(page.texts("//td[@class='index']"),
              (std::vector<std::string>{"1", "2", "1", "2", "1", "2", "1", "2"}));
    EXPECT_EQ(page.count("//div[@class='page']"), 2);
    EXPECT_EQ(page.texts("//h3"), (std::vector<std::string>{"Side A", "Side B"}));
}
} // namespace
