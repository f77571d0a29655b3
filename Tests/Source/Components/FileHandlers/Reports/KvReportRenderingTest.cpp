/*
 * Renders the cut sheet and the issue report in Chromium and compares what a reader would see with
 * the project's contents. SetUp fills a project whose title, track and studio texts contain
 * mark-up; each test writes one report to the scratch folder and passes it to checkRendering with
 * the expected texts in reading order. Both sides of a comparison go through the same whitespace
 * collapsing, so layout and line breaks in the mark-up do not matter, but wording and order do.
 */
#include "Support/KvTestSupport.h"
#include "Components/FileHandlers/Reports/KvCutSheetWriter.h"
#include "Components/FileHandlers/Reports/KvIssueWriter.h"
#include "Source/Components/FileHandlers/Reports/KvChromiumRenderer.h"
#include "Source/Components/FileHandlers/Reports/KvReportTestFixture.h"
#include "Support/KvBuildVersion.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::Data;
using KV::FileHandling::KvCutSheetWriter;
using KV::FileHandling::KvIssueWriter;
using KV::Test::KvChromiumRenderer;

// The document title serves as a detector: if this script ran, the title would be "x" instead of
// the text itself. The line break inside becomes one blank in the comparison.
const std::string title = "<script>document.title='x'</script> A & B; \"quoted\"\n=1+2";
// A failed image load would set the title to "y". In a page at the top level, parent is the page's
// own window; in a frame it is the surrounding one.
const std::string track_title = "<img src=x onerror=\"parent.document.title='y'\">Track & Co";
const std::string studio = "<Studio & \"Co\">";

// Whitespace as a reader sees it: every run of blanks, tabs and line breaks
// is one blank.
juce::String collapsed(const juce::String& text)
{
    // Splitting at every separator leaves empty entries between neighbouring ones, which are
    // removed before joining: "a", two blanks, a line break and "b" give "a b". The narrow blank
    // before units is not a separator and stays, so it is still compared.
    juce::StringArray words;
    words.addTokens(text, " \t\r\n", "");
    words.removeEmptyStrings();
    return words.joinIntoString(" ");
}

// Collapses after joining, so line breaks inside a single text, as in the title, are treated like
// the gaps between texts.
juce::String joined(const std::vector<std::string>& texts)
{
    juce::StringArray all;
    for (const auto& text : texts)
        all.add(juce::String::fromUTF8(text.c_str()));
    return collapsed(all.joinIntoString(" "));
}

// The rendered pages, as the cutting engineer sees them in a browser: the
// visible text is what the project holds (user text shown literally), no
// element was made from user text, nothing ran. One screenshot per page is
// kept in the build tree.
class KvReportRenderingTest : public KV::Test::KvReportTestFixture
{
protected:
    // Done here rather than in a constructor because a fatal assertion needs a function returning
    // void; when it fails in SetUp, GoogleTest skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(KvChromiumRenderer::isInstalled())
            << "Chromium is needed to render the reports; the setup script installs it";
        setMetadata(title, "ND-01", "Demo Band", "", "");
        setStudio(studio);
        auto& side = project().getSideRef(0);
        side.addTrack(track(juce::String::fromUTF8(track_title.c_str()), rate));
        // One second after the start and one second long, so both time columns of the report read
        // 00:01.000; the peak is rounded to 28.4.
        addIssue(side, issue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, rate, 2 * rate, 28.36));
        setThresholds(0.025, 0.075, 0.01, 10.0);
        setMetric(true);
    }

    static juce::File artefactFolder()
    {
        // Taken from the path of the test program, so the folder does not depend on the directory
        // the tests are started from. Creating it again when it exists does no harm.
        const auto folder = juce::File(KV::Test::testProgramPath())
                                .getParentDirectory()
                                .getChildFile("Testing/artefacts");
        folder.createDirectory();
        return folder;
    }

    // The assertion on rendering leaves only this function, so a page that could not be rendered
    // is neither compared nor photographed.
    void checkRendering(const juce::File& page, const std::vector<std::string>& expected_texts)
    {
        const auto work = m_scratch.file("chromium");
        work.createDirectory();
        const KvChromiumRenderer chromium(work);
        const auto seen = chromium.inspect(page);
        ASSERT_TRUE(seen.rendered) << seen.diagnostics;
        // A document title is shown with its whitespace collapsed.
        EXPECT_EQ(collapsed(seen.title), joined({title}));
        EXPECT_EQ(seen.active_elements, 0);
        // The whole visible text is compared, so an additional text on the page fails just as a
        // missing one does.
        EXPECT_EQ(collapsed(seen.visible_text), joined(expected_texts));

        std::string diagnostics;
        // "Cut Sheet.html" becomes "Cut_Sheet.png". The name depends only on the page, so a later
        // run uses the same one.
        const auto png = artefactFolder().getChildFile(page.getFileNameWithoutExtension().replace(" ", "_") + ".png");
        EXPECT_TRUE(chromium.screenshot(page, png, diagnostics)) << diagnostics;
    }
};

TEST_F(KvReportRenderingTest, CutSheetShowsWhatTheProjectHolds)
{
    const auto file = m_scratch.file("Cut Sheet.html");
    KvCutSheetWriter(true, true).write(file, false, true);
    // The single track of 48000 samples starts at zero, so its end, its duration and the total all
    // read 00:01.000. The empty client and comments have no label here.
    checkRendering(file, {title, "Kelvane Project Configuration v" + KV::Test::projectVersion(), "Studio Info", studio, "Project Id", "ND-01",
                          "Artist", "Demo Band", "Tracks", "A", "#", "Title", "Start", "End", "Duration", "1",
                          track_title, "00:00.000", "00:01.000", "00:01.000", "Total", "00:01.000",
                          "All time based values in format 'min:sec.ms'."});
}

TEST_F(KvReportRenderingTest, IssueReportShowsWhatTheProjectHolds)
{
    const auto file = m_scratch.file("Issues.html");
    KvIssueWriter(m_export).write(file, true);
    const std::string narrow = "\xE2\x80\xAF";
    // m_export is untouched, so the level and sorting lines show its default settings. Only
    // velocity has an issue; the other three headings carry "No Issues", and each section still
    // shows its threshold.
    checkRendering(file, {title,
                          "Kelvane Project Configuration v" + KV::Test::projectVersion(),
                          "Studio Info",
                          studio,
                          "Project Id",
                          "ND-01",
                          "Artist",
                          "Demo Band",
                          "Issues",
                          "Issue Level: Warnings and Errors",
                          "Issue Sorting: Timestamp",
                          "Side A",
                          "Stylus Velocity",
                          "Warning Threshold: 10 cm/s",
                          "#",
                          "Description",
                          "Start",
                          "Duration",
                          "1",
                          "Needle velocity reaches a peak value of 28.4" + narrow + "cm/s.",
                          "Try reducing overall volume or reduce high frequency levels.",
                          "00:01.000",
                          "00:01.000",
                          "Groove Width: No Issues",
                          "Warning Threshold: 25" + narrow + "\xC2\xB5m",
                          "Groove Depth: No Issues",
                          "Warning Threshold: 75" + narrow + "\xC2\xB5m",
                          "Land: No Issues",
                          "Warning Threshold: 10" + narrow + "\xC2\xB5m",
                          "All time based values in format 'min:sec.ms'."});
}
} // namespace
