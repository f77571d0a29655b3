#include "Components/FileHandlers/Reports/KvHTMLGenerator.h"
#include "Source/Components/FileHandlers/Reports/KvHtmlDocument.h"
#include "Source/Components/FileHandlers/Reports/KvReportPageParts.h"
#include "Source/Components/FileHandlers/Reports/KvReportTestFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using KV::FileHandling::KvHTMLGenerator;
using KV::Test::KvHtmlDocument;

struct WrapCase
{
    const char* name;
    std::function<juce::String(const KvHTMLGenerator&, const juce::String&)> operation;
    const char* opening;
    const char* closing;
};

// Every wrapping piece puts its argument unchanged between its opening and
// closing text; the empty argument gives the bare pair.
TEST(KvHTMLGeneratorTest, WrappingPieces)
{
    using G = KvHTMLGenerator;
    const std::vector<WrapCase> cases = {
        {"h2", &G::h2, "<h2>", "</h2>\n"},
        {"h3", &G::h3, "<h3>", "</h3>\n"},
        {"h4", &G::h4, "<h4>", "</h4>\n"},
        {"small", &G::small, "<small>", "</small>"},
        {"superscript", &G::superscript, "<sup>", "</sup>"},
        {"paragraph", &G::paragraph, "<p>", "</p>\n"},
        {"list_item", &G::list_item, "<li>", "</li>\n"},
        {"list_item_preformatted", &G::list_item_preformatted, "<li class='preformatted'>", "</li>\n"},
        {"span_key", &G::span_key, "<span class='key'>", "</span>"},
        {"span_value", &G::span_value, "<span class='value'>", "</span>"},
        {"span_unit", &G::span_unit, "<span class='unit'>", "</span>"},
        {"span_comment_block", &G::span_comment_block, "<span class='comment_block'>", "</span>"},
        {"span_preformatted", &G::span_preformatted, "<span class='preformatted'>", "</span>"},
        {"span_footnote", &G::span_footnote, "<span class='footnote'>", "</span>\n"},
    };
    const KvHTMLGenerator generator;
    for (const auto& test_case : cases)
        for (const juce::String& argument : {juce::String("x <b>&"), juce::String()})
            EXPECT_EQ(test_case.operation(generator, argument), test_case.opening + argument + test_case.closing)
                << test_case.name;
}

TEST(KvHTMLGeneratorTest, FixedPieces)
{
    const KvHTMLGenerator generator;
    const std::vector<std::pair<juce::String, const char*>> cases = {
        {generator.begin_list(), "<ul>\n"},          {generator.end_list(), "</ul>\n"},
        {generator.begin_page(), "<div class='page'>\n"}, {generator.end_page(), "</div>\n"},
        {generator.begin_paragraph(), "<p>"},        {generator.end_paragraph(), "</p>\n"},
        {generator.line_break(), "<br>\n"},          {generator.horizontal_rule(), "<hr>\n"},
        {generator.end_html(), "</body>\n</html>\n"},
    };
    for (const auto& [piece, text] : cases)
        EXPECT_EQ(piece, text);
}

// The icon: one line of SVG floated right, 41 pt square, with its title,
// the groove circles and the label and hole colours.
TEST(KvHTMLGeneratorTest, IconIsOneFloatedSvgLine)
{
    const std::string icon = KvHTMLGenerator().app_icon().toStdString();
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(icon.find('\n'), icon.size() - 1);
    const KvHtmlDocument page("<html><body>" + icon + "</body></html>");
    EXPECT_EQ(page.count("//svg[@width='41pt'][@height='41pt'][@style='float:right'][@viewbox='0 0 128 128']"), 1);
    EXPECT_EQ(page.text("//title"), "app_icon_128");
    EXPECT_EQ(page.count("//circle[@stroke='#0D0D0D'][@stroke-width='0.5']"), 4);
    for (const char* colour : {"#8ADDFF", "#CBDE67", "#6BAECA", "#A4B550"})
        EXPECT_EQ(page.count(std::string("//stop[@stop-color='") + colour + "']"), 1) << colour;
    EXPECT_EQ(page.count("//circle[@fill='#DDDDDD']"), 1);
}

class KvHTMLGeneratorHeadTest : public KV::Test::KvReportTestFixture
{
};

// The head carries the project title, escaped; an empty title gives an
// empty title element.
TEST_F(KvHTMLGeneratorHeadTest, HeadWithTheProjectTitle)
{
    const KvHTMLGenerator generator;
    store(metadata().m_project_title, std::string("Night & Day <Live>"));
    EXPECT_EQ(generator.begin_html().toStdString(), KV::Test::ReportPage::head("Night &amp; Day &lt;Live&gt;"));
    store(metadata().m_project_title, std::string());
    EXPECT_EQ(generator.begin_html().toStdString(), KV::Test::ReportPage::head(""));
}

// A page opened on an offline studio computer needs nothing from outside, and
// opening it tells no third party: no linked style sheet, script, image or
// font, nor any address in the style sheet.
TEST_F(KvHTMLGeneratorHeadTest, PagesLoadNothingFromOutside)
{
    const KvHTMLGenerator generator;
    const std::string page = (generator.begin_html() + generator.end_html()).toStdString();
    const KV::Test::KvHtmlDocument document(page);
    ASSERT_TRUE(document.isParsed());
    EXPECT_EQ(document.count("//link | //script | //img | //*[@src] | //@href"), 0) << page;
    EXPECT_EQ(document.text("//style").find("url("), std::string::npos);
    EXPECT_EQ(document.text("//style").find("@import"), std::string::npos);
}
} // namespace
