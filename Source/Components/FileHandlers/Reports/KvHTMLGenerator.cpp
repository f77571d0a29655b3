/*
 * Builds the HTML fragments of a report as strings, each method returning its piece and holding no
 * state between calls. Most pieces go through one helper that puts text between an opening and a
 * closing tag, while the document head, the title block and the information list are assembled
 * from project data. The title block opens a page division that the information list closes, so a
 * writer has to emit them in that order and as a pair. Project text is escaped where it is read
 * from the data; the tag helpers insert whatever they receive, which lets their results be nested.
 */
#include "Components/FileHandlers/Reports/KvHTMLGenerator.h"

#include "Components/FileHandlers/Reports/KvReportDataAccess.h"
#include "Utilities/KvUtf8Text.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Infrastructure/Common/KvTextIds.h"

#include <string>

namespace KV::FileHandling
{
namespace
{
// The style sheet, one rule per line.
constexpr const char* style_rules[] = {
    "body{background: white;font-family: 'Noto Sans', sans-serif;font-weight: 400; width: 200mm; margin-left: 20pt;}",
    "div.page{page-break-inside: avoid;}",
    "h2{margin-bottom: 2pt;}",
    "h2+p{margin-top: 2pt;}",
    "h3{border-bottom: 3px solid #a0a0a0; color: #1b1b1b; font-weight: 400}",
    "li{line-height: 2em; list-style: none; margin-left: -38pt;}",
    "ul>ul{margin-bottom: 10pt;}",
    "ul+ul{margin-top: 15pt; margin-bottom: 15pt;}",
    "li.preformatted{display:inline-block; width: 200mm;}",
    "li:nth-child(even){background: #fafafa;}",
    "span.key{display: inline-block; font-weight: 400; color:black; margin-left: 8pt}",
    "span.value{float:right; display: inline-block; font-weight: 200; color: #17526b; margin-right: 8pt;}",
    "span.comment_block{float:right; color: #17526b; margin-right: 8pt; margin-left: 8pt; margin-bottom: 9pt;"
    "line-height: 1.4em; font-size: small;}",
    "span.preformatted{float:right; color: #17526b; margin-right: 8pt; margin-left: 8pt; margin-bottom: 9pt;"
    "line-height: 1.4em; font-size: small;overflow-x: auto; white-space: pre-wrap; white-space: -moz-pre-wrap; "
    "white-space: -pre-wrap; white-space: -o-pre-wrap; word-wrap: break-word;}",
    "span.unit{float:right; display: inline-block; font-weight: 400; color:black; margin-right: 8pt;}",
    "span.footnote{font-size: smaller; margin: 2pt;}",
    "table{width: 100%;}",
    "table{border-spacing: 0px; border-collapse: collapse}",
    "tr:nth-child(odd) {background: #fafafa;}",
    "tr:last-child{background: #ffffff; border-top: solid thin; border-color: #a0a0a0}",
    "th{padding: 8pt; background: #d0d0d0;}",
    "th.index{text-align: right;}",
    "th.title{text-align: left;}",
    "th.timestamp{text-align: right; padding-left: 12pt; }",
    "td{padding: 8pt;}",
    "td.index{text-align: right; font-weight: 600; color:#17526b}",
    "td.title{text-align: left; width: 50%;}",
    "td.timestamp{text-align: right; font-family: 'Noto Sans', sans-serif; font-weight: 200; "
    "font-variant-numeric: tabular-nums; color: #17526b;}",
    "td.summary{text-align: right; font-weight: 600;}",
    "span.marker{display: inline-block; width: 0.8em; height: 0.8em; border-radius: 50%;}",
};

// A record seen from above: black disc with a sheen and a rim, four groove
// circles, a two-ring label and the centre hole.
constexpr const char* icon_svg =
    "<svg width=\"41pt\" height=\"41pt\" style=\"float:right\" viewBox=\"0 0 128 128\" version=\"1.1\" "
    "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
    "<title>app_icon_128</title>"
    "<defs>"
    "<linearGradient id=\"kv_icon_sheen\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#FFFFFF\" stop-opacity=\"0\"/>"
    "<stop offset=\"0.5\" stop-color=\"#FFFFFF\" stop-opacity=\"0.5\"/>"
    "<stop offset=\"1\" stop-color=\"#FFFFFF\" stop-opacity=\"0\"/>"
    "</linearGradient>"
    "<linearGradient id=\"kv_icon_rim\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#404040\"/><stop offset=\"1\" stop-color=\"#0D0D0D\"/>"
    "</linearGradient>"
    "<linearGradient id=\"kv_icon_label_outer\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#8ADDFF\"/><stop offset=\"1\" stop-color=\"#CBDE67\"/>"
    "</linearGradient>"
    "<linearGradient id=\"kv_icon_label_inner\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#6BAECA\"/><stop offset=\"1\" stop-color=\"#A4B550\"/>"
    "</linearGradient>"
    "</defs>"
    "<circle cx=\"64\" cy=\"64\" r=\"63.25\" fill=\"#000000\" stroke=\"url(#kv_icon_rim)\" stroke-width=\"1.5\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"62\" fill=\"url(#kv_icon_sheen)\" style=\"mix-blend-mode:hard-light\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"56\" fill=\"none\" stroke=\"#0D0D0D\" stroke-width=\"0.5\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"49\" fill=\"none\" stroke=\"#0D0D0D\" stroke-width=\"0.5\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"42\" fill=\"none\" stroke=\"#0D0D0D\" stroke-width=\"0.5\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"35\" fill=\"none\" stroke=\"#0D0D0D\" stroke-width=\"0.5\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"24\" fill=\"url(#kv_icon_label_outer)\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"16\" fill=\"url(#kv_icon_label_inner)\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"3\" fill=\"#DDDDDD\"/>"
    "</svg>\n";

// Longer comments leave the list row for a block of their own.
constexpr int max_comment_bytes_in_row = 70;

// Joins the three parts without looking at the text, so nested calls work: the result of one call
// can be the text of the next. The tags come in as plain char pointers, which juce::String expects
// to be ASCII, so translated or typed text belongs in the middle argument. Whether a line break
// follows the closing tag is decided by each caller.
juce::String wrap(const char* opening, const juce::String& text, const char* closing)
{
    return juce::String(opening) + text + closing;
}
} // namespace

// Runs the lambda through KvReportDataAccess::build, which hands it the project data. Body and
// html stay open after this text, and end_html() supplies both closing tags, so the rest of the
// page has to go between the two.
juce::String KvHTMLGenerator::begin_html() const
{
    return KvReportDataAccess::build(
        [](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            juce::String head;
            // The charset declaration precedes the title, so a reader knows the encoding before it
            // meets the first text that may hold non-ASCII characters. The title is project text
            // inside mark-up and is therefore escaped here as well as in the heading.
            head << "<!DOCTYPE html>\n"
                 << "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"
                 << "<head>\n"
                 << "<meta charset=\"utf-8\" />\n"
                 << "<title>" << escape(access.getProjectDataConst().getMetadataRefConst().getTitle()) << "</title>\n"
                 << "<style type=\"text/css\">\n"
                 << style_sheet() << "</style>\n"
                 << "</head>\n"
                 << "<body>\n";
            return head;
        });
}

juce::String KvHTMLGenerator::style_sheet()
{
    juce::String sheet;
    // Adjacent literals in the table are joined by the compiler, so a rule split over several
    // source lines is still one element and gets one line break here.
    for (const char* rule : style_rules)
        sheet << rule << "\n";
    return sheet;
}

juce::String KvHTMLGenerator::end_html() const { return "</body>\n</html>\n"; }
juce::String KvHTMLGenerator::app_icon() const { return icon_svg; }

// The block elements end with a line break, which keeps the generated source readable. small,
// superscript and most of the span helpers leave it out because they sit inside running text,
// where a line break would show as a space.
juce::String KvHTMLGenerator::h2(const juce::String& text) const { return wrap("<h2>", text, "</h2>\n"); }
juce::String KvHTMLGenerator::h3(const juce::String& text) const { return wrap("<h3>", text, "</h3>\n"); }
juce::String KvHTMLGenerator::h4(const juce::String& text) const { return wrap("<h4>", text, "</h4>\n"); }
juce::String KvHTMLGenerator::small(const juce::String& text) const { return wrap("<small>", text, "</small>"); }
juce::String KvHTMLGenerator::superscript(const juce::String& text) const { return wrap("<sup>", text, "</sup>"); }
juce::String KvHTMLGenerator::paragraph(const juce::String& text) const { return wrap("<p>", text, "</p>\n"); }
juce::String KvHTMLGenerator::list_item(const juce::String& text) const { return wrap("<li>", text, "</li>\n"); }
// The class goes with the li.preformatted rule of the style sheet, which sets a fixed width. The
// class names in these helpers and the selectors in style_rules have to be changed together, or
// the element silently loses its look.
juce::String KvHTMLGenerator::list_item_preformatted(const juce::String& text) const
{
    return wrap("<li class='preformatted'>", text, "</li>\n");
}
juce::String KvHTMLGenerator::span_key(const juce::String& text) const
{
    return wrap("<span class='key'>", text, "</span>");
}
juce::String KvHTMLGenerator::span_value(const juce::String& text) const
{
    return wrap("<span class='value'>", text, "</span>");
}
juce::String KvHTMLGenerator::span_unit(const juce::String& text) const
{
    return wrap("<span class='unit'>", text, "</span>");
}
juce::String KvHTMLGenerator::span_comment_block(const juce::String& text) const
{
    return wrap("<span class='comment_block'>", text, "</span>");
}
juce::String KvHTMLGenerator::span_preformatted(const juce::String& text) const
{
    return wrap("<span class='preformatted'>", text, "</span>");
}
juce::String KvHTMLGenerator::span_footnote(const juce::String& text) const
{
    return wrap("<span class='footnote'>", text, "</span>\n");
}

// The begin and end pieces are plain constants and nothing tracks what is open. The caller has to
// pair and nest them; a missing end_page(), for example, would leave the following content inside
// the previous division.
juce::String KvHTMLGenerator::begin_list() const { return "<ul>\n"; }
juce::String KvHTMLGenerator::end_list() const { return "</ul>\n"; }
juce::String KvHTMLGenerator::begin_page() const { return "<div class='page'>\n"; }
juce::String KvHTMLGenerator::end_page() const { return "</div>\n"; }
juce::String KvHTMLGenerator::begin_paragraph() const { return "<p>"; }
juce::String KvHTMLGenerator::end_paragraph() const { return "</p>\n"; }
juce::String KvHTMLGenerator::line_break() const { return "<br>\n"; }
juce::String KvHTMLGenerator::horizontal_rule() const { return "<hr>\n"; }

// Makes one pass over the source and appends to a separate string, so an ampersand it has just
// written is not replaced again: "a<b & c" becomes "a&lt;b &amp; c". Apply it exactly once to a
// text, since a second call would turn "&lt;" into "&amp;lt;" and the reader would see the
// reference instead of the character.
juce::String KvHTMLGenerator::escape(const juce::String& text)
{
    juce::String escaped;
    // Reserves the size of the unescaped text, which is enough when nothing is replaced. The
    // string still grows by itself when references make the result longer.
    escaped.preallocateBytes(text.getNumBytesAsUTF8());
    // Stepping the character pointer moves by whole characters, not bytes, so multi-byte
    // characters arrive intact in the default branch.
    for (auto pointer = text.getCharPointer(); !pointer.isEmpty(); ++pointer)
    {
        const juce::juce_wchar character = *pointer;
        switch (character)
        {
        case '&': escaped << "&amp;"; break;
        case '<': escaped << "&lt;"; break;
        case '>': escaped << "&gt;"; break;
        case '"': escaped << "&quot;"; break;
        case '\'': escaped << "&#39;"; break;
        default: escaped += character; break;
        }
    }
    return escaped;
}

// The cell helpers expect escaped text and an already open table row. That row is opened by the
// deriving writer, and endTableRow() closes it.
juce::String KvHTMLGenerator::indexCell(const juce::String& text) const
{
    return wrap("<td class='index'>", text, "</td>\n");
}
juce::String KvHTMLGenerator::timestampCell(const juce::String& text) const
{
    return wrap("<td class='timestamp'>", text, "</td>\n");
}
juce::String KvHTMLGenerator::endTableRow() const { return "</tr>\n"; }

juce::String KvHTMLGenerator::projectTitleBlock(const KV::ProjectHandling::KvProjectDataAccess& access) const
{
    using namespace KV::Resources;
    // The icon floats right and therefore comes before the heading in the text; placed after it,
    // the icon would start below the heading instead of beside it. The division opened here is
    // closed by the end_page() in projectInformationList().
    return begin_page() + app_icon() + h2(escape(access.getProjectDataConst().getMetadataRefConst().getTitle())) +
           paragraph(small(translate(TextIdMainIssueWriterConfigurationTitle) +
                                 KV::Util::KvApplicationVersionInfo::VersionText));
}

// Adds a row for each value that has text, then closes both the list and the page division. With
// no values at all the result is an empty list followed by the closing div, so the page structure
// stays balanced.
juce::String KvHTMLGenerator::projectInformationList(const KV::ProjectHandling::KvProjectDataAccess& access,
                                                     LongComment long_comment) const
{
    using namespace KV::Resources;
    const auto& metadata = access.getProjectDataConst().getMetadataRefConst();
    juce::String list = begin_list();

    // Decided on the text as typed: several lines, or one line that looks
    // like mark-up, keep their layout. Shown escaped in either case.
    const juce::String studio =
        KV::Util::KvUtf8Text::toText(access.getApplicationSettingsConst().m_general_settings.m_studio_info.get());
    if (studio.isNotEmpty())
    {
        const juce::String caption = translateEnum(KV::Data::ItemId::StudioInfo);
        // "<Studio>" and a text of two lines take the preformatted branch, while "Studio <1>" goes
        // into an ordinary row because it does not start with the bracket. The style sheet's
        // pre-wrap setting is what keeps the typed line breaks visible.
        if (studio.containsChar('\n') || (studio.startsWithChar('<') && studio.endsWithChar('>')))
            list << list_item_preformatted(span_key(caption) + span_preformatted(escape(studio)));
        else
            list << list_item(span_key(caption) + span_value(escape(studio)));
    }

    // Pairs each value with its caption by address, so nothing is copied and the order of the
    // entries is the order of the rows. The pointers lead into the project metadata and are used
    // only within this call.
    const std::pair<const KV::Data::KvProjectDataType<std::string>*, const TextKey*> rows[] = {
        {&metadata.m_project_number, &TextIdDialogProjectInfoNumber},
        {&metadata.m_project_artist, &TextIdDialogProjectInfoArtist},
        {&metadata.m_project_client, &TextIdDialogProjectInfoClient},
    };
    for (const auto& [value, caption] : rows)
    {
        const juce::String text = KV::Util::KvUtf8Text::toText(value->get());
        if (text.isNotEmpty())
            list << list_item(span_key(translate(*caption)) + span_value(escape(text)));
    }

    const std::string comments = metadata.m_project_comments.get();
    // Counts the bytes of the std::string, not its characters: 70 bytes still fit the row and 71
    // do not. In UTF-8, 40 letters "ü" take 80 bytes and so already count as long.
    const bool long_comments = static_cast<int>(comments.size()) > max_comment_bytes_in_row;
    const juce::String comments_caption = span_key(translate(TextIdDialogProjectInfoComments));
    if (!comments.empty())
    {
        // A short comment sits beside its caption. A long one either goes into the same item as a
        // block or leaves only the caption here, in which case the text follows once the list is
        // closed.
        if (!long_comments)
            list << list_item(comments_caption + span_value(escape(KV::Util::KvUtf8Text::toText(comments))));
        else if (long_comment == LongComment::InItem)
            list << list_item(comments_caption + span_comment_block(escape(KV::Util::KvUtf8Text::toText(comments))));
        else
            list << list_item(comments_caption);
    }
    list << end_list();
    // Has to come after end_list(), because a span may not stand directly inside a ul. The
    // condition mirrors the last branch above, so the text of a long comment is written once,
    // either in the item or here.
    if (long_comments && long_comment == LongComment::AfterList)
        list << span_comment_block(escape(KV::Util::KvUtf8Text::toText(comments)));
    // Closes the division that projectTitleBlock() left open, after the comment block, so that the
    // block still belongs to the same page division.
    return list + end_page();
}
} // namespace KV::FileHandling
