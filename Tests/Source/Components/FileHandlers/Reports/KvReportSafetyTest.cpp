/*
 * Checks two promises of the report writers: user text stays text, and a report that cannot be
 * completed raises an error without damaging what was there before. One project full of mark-up
 * characters feeds the cut sheet, the issue page and the CSV file. The pages are read back through
 * an HTML parser, while the failure tests run the three writers through one common list against a
 * missing folder, a write limit and a write lock held by another thread. The write limit is shared
 * by all writers, so it has to be lifted again after use.
 */
#include "Components/FileHandlers/Reports/KvCutSheetWriter.h"
#include "Components/FileHandlers/Reports/KvIssueCSVWriter.h"
#include "Components/FileHandlers/Reports/KvIssueWriter.h"
#include "Source/Components/FileHandlers/Reports/KvHtmlDocument.h"
#include "Source/Components/FileHandlers/Reports/KvReportTestFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace KV::Data;
using KV::FileHandling::KvCutSheetWriter;
using KV::FileHandling::KvIssueCSVWriter;
using KV::FileHandling::KvIssueWriter;
using KV::Test::captureError;
using KV::Test::KvHtmlDocument;

// The codes are spelled out as numbers, so they have to change together with those the writers
// raise.
constexpr int FileOpenError = 53;
constexpr int FileWriteError = 54;

// Texts as a user or a crafted file may bring them.
const std::string hostile_title = "<script>document.title='x'</script> A & B; \"quoted\" 'single'\n=1+2";
const std::string hostile_track = "<img src=x onerror=\"alert(1)\">Track & <b>bold</b>";
const std::string hostile_label = "<i>A</i>&";
const std::string hostile_studio = "<Studio & \"Co\">";
// The sixty letters push the mark-up far into the text, so a page that cut long comments would
// fail the comparison. Left unescaped, the closing span would end the comment element early.
const std::string hostile_comments = std::string(60, 'c') + " </span><script>alert(2)</script> & more";

class KvReportSafetyTest : public KV::Test::KvReportTestFixture
{
protected:
    // The track and the issue are needed as well as the texts: they give the cut sheet a title
    // cell and the issue page a table row to fill.
    void fillHostileProject()
    {
        setMetadata(hostile_title, "<n>", "A&B", "\"C\"", hostile_comments);
        setStudio(hostile_studio);
        auto& side = project().getSideRef(0);
        side.setLabel(juce::String::fromUTF8(hostile_label.c_str()));
        side.addTrack(track(juce::String::fromUTF8(hostile_track.c_str()), rate));
        addIssue(side, issue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 0, rate, 20.0));
    }

    // Gives the three writers one form, so a failure test can treat them alike although their
    // constructors and write arguments differ.
    struct Report
    {
        const char* name;
        juce::String file_name;
        std::function<void(const juce::File&)> write;
    };
    std::vector<Report> reports()
    {
        // Each call makes a new writer, so a failed attempt leaves no state for the next. The
        // issue entries capture this to reach m_export, so the list must not outlive the test
        // object.
        return {
            {"cut sheet", "Cut Sheet.html", [](const juce::File& file) { KvCutSheetWriter(true, true).write(file, true, true); }},
            {"issue page", "Issues.html", [this](const juce::File& file) { KvIssueWriter(m_export).write(file, true); }},
            {"issue file", "Issues.csv", [this](const juce::File& file) { KvIssueCSVWriter(m_export).write(file, true); }},
        };
    }
};

// Every user text reaches the pages as text: a real HTML parser finds it
// whole in its element and finds no element that the text would have made.
TEST_F(KvReportSafetyTest, UserTextIsShownAsTextInBothPages)
{
    fillHostileProject();
    const auto cut_sheet_file = m_scratch.file("Cut Sheet.html");
    const auto issues_file = m_scratch.file("Issues.html");
    KvCutSheetWriter(true, true).write(cut_sheet_file, true, true);
    KvIssueWriter(m_export).write(issues_file, true);

    for (const auto& file : {cut_sheet_file, issues_file})
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        const KvHtmlDocument page(readBytes(file));
        ASSERT_TRUE(page.isParsed());
        EXPECT_EQ(page.text("/html/head/title"), hostile_title);
        // The issue page has a second heading of this kind in its next page division, so only the
        // first division is asked.
        EXPECT_EQ(page.text("//div[@class='page'][1]/h2"), hostile_title);
        EXPECT_EQ(page.text("//span[@class='preformatted']"), hostile_studio);
        // Unescaped, this text would be parsed as an element named n and the value would come back
        // without it.
        EXPECT_EQ(page.text("//li[span[@class='key']='Project Id']/span[@class='value']"), "<n>");
        EXPECT_EQ(page.text("//li[span[@class='key']='Artist']/span[@class='value']"), "A&B");
        EXPECT_EQ(page.text("//li[span[@class='key']='Client']/span[@class='value']"), "\"C\"");
        EXPECT_EQ(page.text("//span[@class='comment_block']"), hostile_comments);
        // These are the tag names used in the texts above; any match means that user text was
        // parsed as mark-up.
        EXPECT_EQ(page.count("//script | //img | //i | //b | //n"), 0);
    }
    const KvHtmlDocument cut_sheet(readBytes(cut_sheet_file));
    EXPECT_EQ(cut_sheet.text("//td[@class='title']"), hostile_track);
    // On a preceding axis, position 1 is the nearest element, so this is the heading directly
    // before the track table and not an earlier one.
    EXPECT_EQ(cut_sheet.text("//table[@class='tracks']/preceding-sibling::h3[1]"), hostile_label);
    const KvHtmlDocument issues(readBytes(issues_file));
    EXPECT_EQ(issues.text("//h3"), "Side " + hostile_label);
}

// A page of a project without user text keeps its texts unchanged by the
// escaping: the characters are shown as typed.
TEST_F(KvReportSafetyTest, EscapingReplacesExactlyTheFiveCharacters)
{
    struct Case
    {
        juce::String raw;
        juce::String escaped;
    };
    // The third case shows that existing entities are not recognised: an ampersand is always
    // replaced, so a typed "&amp;" is displayed as those five characters. An ampersand produced by
    // another replacement must not be replaced again, or "<" would end as "&amp;lt;". Characters
    // outside ASCII pass unchanged.
    for (const auto& [raw, escaped] : {Case{"plain text", "plain text"},
                                        Case{"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
                                        Case{"&amp;", "&amp;amp;"},
                                        Case{juce::String::fromUTF8("\xC2\xB5m \xE2\x85\x93"),
                                             juce::String::fromUTF8("\xC2\xB5m \xE2\x85\x93")},
                                        Case{"", ""}})
        EXPECT_EQ(KV::FileHandling::KvHTMLGenerator::escape(raw), escaped) << raw;
}

// A folder that does not exist raises the open error and creates nothing; a
// write that fails part-way raises the write error and keeps the previous
// file; so does a report whose project data is being changed by another
// thread (its sections could not be read).
TEST_F(KvReportSafetyTest, FailuresAreReportedAndLeaveNoPartialFile)
{
    fillHostileProject();
    for (const auto& report : reports())
    {
        SCOPED_TRACE(report.name);
        const auto missing = m_scratch.file("missing folder").getChildFile(report.file_name);
        const auto opened = captureError([&] { report.write(missing); });
        EXPECT_EQ(opened.code, FileOpenError);
        // The error has to name the file the caller asked for, not a temporary one.
        EXPECT_EQ(opened.filename, missing.getFullPathName().toStdString());
        EXPECT_FALSE(missing.getParentDirectory().exists());

        const auto target = m_scratch.file(report.file_name);
        target.replaceWithText("previous report");
        // The limit is far below the length of a report, so the write starts and then fails. It is
        // lifted before the checks because the later writes in this loop must be able to finish.
        KvSafeFileWriter::setWriteLimitForTesting(100);
        const auto written = captureError([&] { report.write(target); });
        KvSafeFileWriter::setWriteLimitForTesting(-1);
        EXPECT_EQ(written.code, FileWriteError);
        EXPECT_EQ(written.filename, target.getFullPathName().toStdString());
        EXPECT_EQ(target.loadFileAsString(), "previous report");

        {
            // The inner block ends the lock before the final write, which could not read the
            // project otherwise.
            KV::Test::KvWriteLockHolder writer_elsewhere;
            // Without the lock really held the write would succeed, and the checks below would
            // fail for a misleading reason.
            ASSERT_TRUE(writer_elsewhere.isHeld());
            const auto busy = captureError([&] { report.write(target); });
            EXPECT_EQ(busy.code, FileWriteError);
            EXPECT_EQ(busy.filename, target.getFullPathName().toStdString());
            EXPECT_EQ(target.loadFileAsString(), "previous report");
        }
        // Once the data is free the report is written whole.
        report.write(target);
        EXPECT_NE(target.loadFileAsString(), "previous report");
        // The report must be the only entry, so a temporary file left by one of the failed
        // attempts would be noticed. Deleting the report afterwards makes the count hold for the
        // next writer too.
        EXPECT_EQ(m_scratch.entryNames().size(), 1) << m_scratch.entryNames().joinIntoString(", ");
        target.deleteFile();
    }
}

// Asked on their own, the sections never wait: with the data being written
// elsewhere each is empty.
TEST_F(KvReportSafetyTest, SectionsAreEmptyWhileAnotherThreadWrites)
{
    fillHostileProject();
    KvCutSheetWriter cut_sheet(true, true);
    KvIssueWriter issues(m_export);
    KvIssueCSVWriter csv(m_export);
    // Shows that a section has content while the data is free, so the emptiness below comes from
    // the lock. The writers are made before the lock is taken, and only the section calls meet it.
    ASSERT_TRUE(cut_sheet.begin_html().isNotEmpty());
    KV::Test::KvWriteLockHolder writer_elsewhere;
    ASSERT_TRUE(writer_elsewhere.isHeld());
    for (const auto& section : {cut_sheet.begin_html(), cut_sheet.generateProjectHeader(),
                                cut_sheet.generateParametersDescription(), cut_sheet.generateTracksList(),
                                issues.generateProjectHeader(), issues.generateParametersDescription(),
                                issues.generateIssueList(), csv.generateProjectHeader(),
                                csv.generateParametersDescription(), csv.generateIssueList()})
        EXPECT_TRUE(section.isEmpty()) << section;
}
} // namespace
