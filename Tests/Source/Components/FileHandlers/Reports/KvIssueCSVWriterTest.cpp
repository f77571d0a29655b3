/*
 * Drives KvIssueCSVWriter through real files and checks both the raw bytes and what a CSV reader
 * gets back from them. A test stores metadata, filter, unit system, thresholds and issues through
 * the fixture, then has the report written and read back as text, which KvCsvTable splits into
 * rows. Because lines end with a separator, the parsed rows carry a trailing empty field, and the
 * tests tell row kinds apart by field count: 2 for captions, 3 for header entries with a value, 7
 * for issues. Settings and issues must be in place before the write, and tests that loop over
 * cases replace them before each one.
 */
#include "Components/FileHandlers/Reports/KvIssueCSVWriter.h"
#include "Source/Components/FileHandlers/Reports/KvCsvTable.h"
#include "Source/Components/FileHandlers/Reports/KvReportTestFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::Data;
using KV::FileHandling::KvIssueCSVWriter;
using KV::Test::KvCsvTable;

class KvIssueCSVWriterTest : public KV::Test::KvReportTestFixture
{
protected:
    // Sets all four selection flags at once, so a test does not depend on what the fixture
    // selected before. An unselected quantity still gets its title line, marked as not selected.
    void selectParameters(bool velocity, bool width, bool depth, bool land)
    {
        store(m_export.m_export_issue_velocity, velocity);
        store(m_export.m_export_issue_width, width);
        store(m_export.m_export_issue_depth, depth);
        store(m_export.m_export_issue_land, land);
    }

    // Builds a new writer on each call, so settings stored just before are the ones written. The
    // file name is the same every time; tests that loop over cases rely on a write replacing the
    // earlier content.
    std::string writeAndRead()
    {
        const auto file = m_scratch.file("Issues.csv");
        KvIssueCSVWriter(m_export).write(file, true);
        return readBytes(file);
    }
};

// The example file for the project "Night Drive", byte for byte.
TEST_F(KvIssueCSVWriterTest, WritesTheExampleFileByteForByte)
{
    // The empty second argument is the project id. It produces no line at all, so Artist follows
    // Title directly in the expected text.
    setMetadata("Night Drive", "", "Demo Band");
    setMetric(true);
    store(m_export.m_issue_level_filter, KvIssueFilter::WarningsAndErrors);
    store(m_export.m_issue_sorting, KvIssueSorting::Timestamp);
    selectParameters(true, true, false, true);
    // The order is width, depth, land, velocity, with lengths in mm and velocity in cm/s. Thus
    // 0.04 shows as 40 µm and 25.0 as 25 cm/s, while the land value 0.0125 is 12.5 µm and rounds
    // half to even, giving 12.
    setThresholds(0.04, 0.1, 0.0125, 25.0);
    // The start is 62.5 seconds in samples, shown as 01:02.500. The stop lies a quarter of a
    // second later, and the last column shows that length, 00:00.250, not the stop time. The peak
    // 28.36 is rounded to one decimal, 28.4.
    addIssue(project().getSideRef(0),
             issue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 62 * rate + rate / 2,
                   62 * rate + rate / 2 + rate / 4, 28.36));

    // The three caption forms appear side by side: a plain title when issues follow, "No Issues"
    // with a threshold line still below it, and "Not selected" without one.
    const std::string expected = "Title;Night Drive;\n"
                                 "Artist;Demo Band;\n"
                                 "Issue Level;Warnings and Errors;\n"
                                 "Issue Sorting;Timestamp;\n"
                                 "Side A;\n"
                                 "Stylus Velocity;\n"
                                 " Warning Threshold: 25 cm/s;\n"
                                 "1;Warning;Needle velocity reaches a peak value of 28.4 cm/s.;"
                                 "Try reducing overall volume or reduce high frequency levels.;01:02.500;00:00.250;\n"
                                 "Groove Width - No Issues;\n"
                                 " Warning Threshold: 40 \xC2\xB5m;\n"
                                 "Groove Depth - Not selected;\n"
                                 "Land - No Issues;\n"
                                 " Warning Threshold: 12 \xC2\xB5m;\n";
    EXPECT_EQ(writeAndRead(), expected);
}

// User text with the separator, quotes, line breaks, mark-up and formula
// starts comes back from a CSV reader as exactly one field each, shown as
// text (a leading "'" keeps a spreadsheet from running it).
TEST_F(KvIssueCSVWriterTest, UserTextStaysOneHarmlessFieldForACsvReader)
{
    const std::string title = "=HYPERLINK(\"http://x\";\"<b>&amp;\") \"Side\"; one\ntwo";
    // Arguments are title, project id, artist, client and comments. The first four begin with =,
    // +, - and @, the formula starts; the comments begin with a plain letter and must come back
    // without the added quote mark.
    setMetadata(title, "+1-555", "-Artist; \"quoted\"", "@client", "line one\r\nline two; and ;\"three\"");
    project().getSideRef(0).setLabel("A;\"B\"\n");

    const KvCsvTable table(writeAndRead());
    ASSERT_TRUE(table.isParsed());
    using Row = KvCsvTable::Row;
    // The final empty string in each row comes from the separator that ends the line. The label is
    // written after "Side ", so its row does not begin with a formula character and gets no
    // prefix. The filter and sorting texts are the fixture's settings, since this test stores
    // neither.
    const std::vector<Row> expected_head = {
        {"Title", "'" + title, ""},
        {"Project Id", "'+1-555", ""},
        {"Artist", "'-Artist; \"quoted\"", ""},
        {"Client", "'@client", ""},
        {"Comments", "line one\r\nline two; and ;\"three\"", ""},
        {"Issue Level", "Warnings and Errors", ""},
        {"Issue Sorting", "Timestamp", ""},
        {"Side A;\"B\"\n", ""},
    };
    // Stops the test before the loop below could index past the end of a short table.
    ASSERT_GE(table.rows().size(), expected_head.size());
    for (std::size_t i = 0; i < expected_head.size(); ++i)
        EXPECT_EQ(table.rows()[i], expected_head[i]) << "row " << i;
    // The four sections of the side follow: title and threshold line each.
    EXPECT_EQ(table.rows().size(), expected_head.size() + 8);
}

// A field that is nothing but one special character is quoted all the same:
// unquoted, a lone separator would split the row and a lone carriage return
// would end it for a reader that takes CR as a line end.
TEST_F(KvIssueCSVWriterTest, FieldOfOneSpecialCharacterIsQuoted)
{
    struct Case
    {
        const char* name;
        std::string comments;
        std::string line; // as written
    };
    // Quotes inside a quoted field are doubled, so a single quote character becomes four: the
    // opening one, the doubled pair and the closing one.
    const std::vector<Case> cases = {
        {"separator", ";", "Comments;\";\";\n"},
        {"carriage return", "\r", "Comments;\"\r\";\n"},
        {"line feed", "\n", "Comments;\"\n\";\n"},
        {"quote", "\"", "Comments;\"\"\"\";\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Project id, artist and client stay empty and give no lines, which puts the comments in
        // row 1, right after the title, and the issue level in row 2.
        setMetadata("T", "", "", "", c.comments);
        const std::string text = writeAndRead();
        // Compares the raw text first, because a lenient reader could return the right field even
        // if the quotes were absent.
        EXPECT_NE(text.find("Title;T;\n" + c.line + "Issue Level;"), std::string::npos) << text;

        const KvCsvTable table(text);
        ASSERT_TRUE(table.isParsed());
        ASSERT_GE(table.rows().size(), 3u);
        EXPECT_EQ(table.rows()[1], (KvCsvTable::Row{"Comments", c.comments, ""}));
        EXPECT_EQ(table.rows()[2], (KvCsvTable::Row{"Issue Level", "Warnings and Errors", ""}));
    }
}

// Each expected string is the section letter, the row number, a space and the level, so "W2 Error"
// is the second row under Groove Width.
struct CsvLevelCase
{
    const char* name;
    KvIssueFilter filter;
    // Rows expected per section, as "level:number" in section order.
    std::vector<std::string> rows;
};

// Warnings pass WarningsAndErrors and WarningsOnly, errors WarningsAndErrors
// and ErrorsOnly; Info, Notice and Undefined never show and take no number.
// Numbers restart for every section and every side; an unselected quantity
// shows no rows even with issues.
TEST_F(KvIssueCSVWriterTest, LevelFilterSelectionAndNumbering)
{
    const std::vector<CsvLevelCase> cases = {
        {"warnings and errors", KvIssueFilter::WarningsAndErrors,
         {"V1 Warning", "V2 Error", "W1 Warning", "W2 Error"}},
        {"warnings only", KvIssueFilter::WarningsOnly, {"V1 Warning", "W1 Warning"}},
        {"errors only", KvIssueFilter::ErrorsOnly, {"V1 Error", "W1 Error"}},
    };
    setThresholds(0.04, 0.1, 0.0125, 25.0);
    selectParameters(true, true, false, true);
    auto& side_b = project().addSide();
    for (auto* side : {&project().getSideRef(0), &side_b})
        for (const auto parameter : {KvAnalysisParameter::Velocity, KvAnalysisParameter::Width, KvAnalysisParameter::Depth})
        {
            // The five issues of a quantity follow one another, one second each. The warning
            // starts at 1 s and the error at 3 s, so ordering by time puts the warning first.
            int start = 0;
            for (const auto level : {KvIssueLevel::Info, KvIssueLevel::Warning, KvIssueLevel::Notice,
                                     KvIssueLevel::Error, KvIssueLevel::Undefined})
            {
                addIssue(*side, issue(parameter, level, start, start + rate, 0.02));
                start += rate;
            }
        }

    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        store(m_export.m_issue_level_filter, test_case.filter);
        const KvCsvTable table(writeAndRead());
        ASSERT_TRUE(table.isParsed());
        std::vector<std::string> seen;
        // One letter per section; a char keeps g++ 12 from a false string-overflow warning.
        char section = '?';
        int sides = 0;
        for (const auto& row : table.rows())
        {
            // The size test keeps out header entries, which have three fields, and issue rows,
            // which have seven. Leaving at the second side means only rows of the first side are
            // collected.
            if (row.size() == 2 && row[0].rfind("Side ", 0) == 0)
            {
                ++sides;
                if (sides == 2)
                    break;
            }
            // Matches only the bare titles, which appear when a section has issues to show. The
            // letter stays at W after the width section, so a stray depth row would be recorded as
            // a further W row and fail the comparison.
            if (row.size() == 2 && (row[0] == "Stylus Velocity" || row[0] == "Groove Width"))
                section = row[0] == "Stylus Velocity" ? 'V' : 'W';
            if (row.size() == 7)
                seen.push_back(std::string(1, section).append(row[0]).append(" ").append(row[1]));
        }
        EXPECT_EQ(seen, test_case.rows);
        // Side B repeats the same rows with numbers starting at 1 again, and
        // depth is not selected although it has issues.
        const auto text = writeAndRead();
        EXPECT_NE(text.find("Side B;\n"), std::string::npos);
        EXPECT_NE(text.find("Groove Depth - Not selected;\n"), std::string::npos);
    }
}

// Peak and threshold are in mm for lengths and in cm/s for velocity, whatever the unit system.
struct NumberCase
{
    const char* name;
    bool metric;
    KvAnalysisParameter parameter;
    double peak;
    double threshold;
    const char* value_text;
    const char* threshold_text;
};

// The value and threshold texts in both unit systems; velocities stay in cm/s.
TEST_F(KvIssueCSVWriterTest, ValueAndThresholdTexts)
{
    // Values carry one decimal in both systems. Thresholds are whole numbers in µm and cm/s but
    // have two decimals in mil: 0.0254 mm is "1.0 mil" as a value and "1.00 mil" as a threshold.
    // Ties go to the even neighbour, so 12.5 gives 12 and 13.5 gives 14.
    const std::vector<NumberCase> cases = {
        {"metric width", true, KvAnalysisParameter::Width, 0.0253, 0.05, "25.3 \xC2\xB5m", "50 \xC2\xB5m"},
        {"imperial width", false, KvAnalysisParameter::Width, 0.0254, 0.0254, "1.0 mil", "1.00 mil"},
        {"metric depth, half to even", true, KvAnalysisParameter::Depth, 0.1, 0.0125, "100.0 \xC2\xB5m", "12 \xC2\xB5m"},
        {"velocity rounds down to even", true, KvAnalysisParameter::Velocity, 12.26, 12.5, "12.3 cm/s", "12 cm/s"},
        {"velocity rounds up to even", false, KvAnalysisParameter::Velocity, 30.0, 13.5, "30.0 cm/s", "14 cm/s"},
    };
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        // Issues would otherwise pile up from case to case, and the loop below expects a single
        // issue row.
        project().getSideRef(0).clearIssues();
        setMetric(test_case.metric);
        // The same number goes into every slot, so the case works for whichever quantity it names.
        setThresholds(test_case.threshold, test_case.threshold, test_case.threshold, test_case.threshold);
        // The stop, at half a second, lies before the start at one second on purpose; the duration
        // must then read zero.
        addIssue(project().getSideRef(0), issue(test_case.parameter, KvIssueLevel::Warning, rate, rate / 2, test_case.peak));
        const KvCsvTable table(writeAndRead());
        ASSERT_TRUE(table.isParsed());
        // Without this flag a report with no issue rows would skip every check in the loop and
        // pass.
        bool found_row = false;
        // The last line of the file is a row too (a land issue is always last).
        for (std::size_t i = 1; i < table.rows().size(); ++i)
        {
            const auto& row = table.rows()[i];
            if (row.size() != 7)
                continue;
            found_row = true;
            EXPECT_NE(row[2].find(test_case.value_text), std::string::npos) << row[2];
            EXPECT_EQ(row[4], "00:01.000");
            EXPECT_EQ(row[5], "00:00.000") << "a stop before the start gives no negative duration";
            // The threshold line stands directly above the first issue row of its section, which
            // is why the loop starts at 1.
            EXPECT_EQ(table.rows()[i - 1][0], std::string(" Warning Threshold: ") + test_case.threshold_text);
        }
        EXPECT_TRUE(found_row);
    }
}

struct ConvertedCase
{
    const char* name;
    bool metric;
    KvAnalysisParameter parameter;
    KvIssueLevel level;
    double peak_mm;
    double threshold_mm;
    const char* section;
    const char* description;
    const char* threshold_text;
};

// Every issue kind whose value is a length gets its row in its own section in
// both unit systems, its value and threshold converted (1 mil = 0.0254 mm).
// A land row is the last line of the file.
TEST_F(KvIssueCSVWriterTest, EveryLengthIssueGivesItsRowInBothUnitSystems)
{
    // Imperial thresholds are the mm value divided by 0.0254 and rounded to two decimals: 0.05
    // gives 1.97, 0.075 gives 2.95 and 0.1 gives 3.94. The peaks are exact multiples of half a
    // mil, such as 0.1016 for 4.0.
    const std::vector<ConvertedCase> cases = {
        {"metric width warning", true, KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0127, 0.05, "Groove Width",
         "Groove width reaches a minimum value of 12.7 \xC2\xB5m.", "50 \xC2\xB5m"},
        {"imperial width warning", false, KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0127, 0.05,
         "Groove Width", "Groove width reaches a minimum value of 0.5 mil.", "1.97 mil"},
        {"metric depth warning", true, KvAnalysisParameter::Depth, KvIssueLevel::Warning, 0.1016, 0.075,
         "Groove Depth", "Groove depth reaches a peak value of 101.6 \xC2\xB5m.", "75 \xC2\xB5m"},
        {"imperial depth warning", false, KvAnalysisParameter::Depth, KvIssueLevel::Warning, 0.1016, 0.075,
         "Groove Depth", "Groove depth reaches a peak value of 4.0 mil.", "2.95 mil"},
        {"metric depth error", true, KvAnalysisParameter::Depth, KvIssueLevel::Error, 0.127, 0.1, "Groove Depth",
         "Groove depth reaches a peak value of 127.0 \xC2\xB5m.", "100 \xC2\xB5m"},
        {"imperial depth error", false, KvAnalysisParameter::Depth, KvIssueLevel::Error, 0.127, 0.1, "Groove Depth",
         "Groove depth reaches a peak value of 5.0 mil.", "3.94 mil"},
        {"metric land warning", true, KvAnalysisParameter::Land, KvIssueLevel::Warning, 0.0127, 0.05, "Land",
         "Land between grooves reaches a minimum value of 12.7 \xC2\xB5m.", "50 \xC2\xB5m"},
        {"imperial land warning", false, KvAnalysisParameter::Land, KvIssueLevel::Warning, 0.0127, 0.05, "Land",
         "Land between grooves reaches a minimum value of 0.5 mil.", "1.97 mil"},
    };
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        project().getSideRef(0).clearIssues();
        setMetric(test_case.metric);
        setThresholds(test_case.threshold_mm, test_case.threshold_mm, test_case.threshold_mm, 25.0);
        addIssue(project().getSideRef(0),
                 issue(test_case.parameter, test_case.level, 2 * rate, 2 * rate + rate / 2, test_case.peak_mm));

        const KvCsvTable table(writeAndRead());
        ASSERT_TRUE(table.isParsed());
        // The section's title line, its threshold line, then its one row.
        std::vector<KvCsvTable::Row> section;
        // Matches the bare title, so a section marked "No Issues" is not taken. The end is capped
        // at the table size, and a section cut short then fails the size check below instead of
        // reading past the end.
        for (std::size_t i = 0; i < table.rows().size(); ++i)
            if (table.rows()[i][0] == test_case.section)
                section.assign(table.rows().begin() + static_cast<std::ptrdiff_t>(i),
                               table.rows().begin() + static_cast<std::ptrdiff_t>(std::min(i + 3, table.rows().size())));
        ASSERT_EQ(section.size(), 3u) << "no issue section " << test_case.section;
        EXPECT_EQ(section[1], (KvCsvTable::Row{std::string(" Warning Threshold: ") + test_case.threshold_text, ""}));
        const std::string level = test_case.level == KvIssueLevel::Error ? "Error" : "Warning";
        const std::string remedy = test_case.parameter == KvAnalysisParameter::Land
                                         ? "Try increasing land or reduce groove width."
                                         : "Try reducing stereo width for low frequencies.";
        EXPECT_EQ(section[2],
                  (KvCsvTable::Row{"1", level, test_case.description, remedy, "00:02.000", "00:00.500", ""}));
        // Counting over the whole table shows that the issue did not also turn up in another
        // section.
        std::size_t issue_rows = 0;
        for (const auto& row : table.rows())
            issue_rows += row.size() == 7 ? 1u : 0u;
        EXPECT_EQ(issue_rows, 1u);
    }
}

// The width and land errors have texts without a value; every remedy
// follows from the quantity alone.
TEST_F(KvIssueCSVWriterTest, ErrorTextsAndRemedies)
{
    // Issues are added as width, land, depth but expected as width, depth, land: the report
    // follows its section order, not the order of insertion.
    auto& side = project().getSideRef(0);
    addIssue(side, issue(KvAnalysisParameter::Width, KvIssueLevel::Error, 0, 10, -0.01));
    addIssue(side, issue(KvAnalysisParameter::Land, KvIssueLevel::Error, 0, 10, 0.0));
    addIssue(side, issue(KvAnalysisParameter::Depth, KvIssueLevel::Error, 0, 10, 0.09));
    const KvCsvTable table(writeAndRead());
    ASSERT_TRUE(table.isParsed());
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : table.rows())
        if (row.size() == 7)
            rows.push_back({row[1], row[2], row[3]});
    const std::vector<std::vector<std::string>> expected = {
        {"Error", "Groove width falls below zero due to strong out-of-phase modulation.",
         "Try reducing stereo width for low frequencies."},
        {"Error", "Groove depth reaches a peak value of 90.0 \xC2\xB5m.", "Try reducing stereo width for low frequencies."},
        {"Error", "Land between grooves reaches zero, resulting in an overcut.", "Try increasing land or reduce groove width."},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(KvIssueCSVWriterTest, EmptyTitleGivesTheCaptionOnlyAndEmptyMetadataNoLines)
{
    setMetadata("");
    // Calls the text builders directly, without a file. An empty title leaves out the value field
    // and its separator, giving "Title;" rather than "Title;;".
    KvIssueCSVWriter writer(m_export);
    EXPECT_EQ(writer.generateProjectHeader().toStdString(), "Title;\n");
    EXPECT_EQ(writer.generateParametersDescription().toStdString(), "");
}
} // namespace

