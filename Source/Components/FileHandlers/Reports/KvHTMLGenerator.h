#pragma once

#include <JuceHeader.h>

namespace KV::ProjectHandling
{
class KvProjectDataAccess;
}

namespace KV::FileHandling
{
// The pieces every HTML report is made of: the document head with its style
// sheet, the application icon, headings, key/value lists, tables and
// footnotes. A report writer derives from it and concatenates the pieces into
// one page:
//
//   begin_html() + begin_page() + app_icon() + h2(escape(title)) + ... + end_page() + end_html()
//
// The pieces insert their argument as given. Text that comes from the user or
// from files (titles, labels, metadata, studio information) goes through
// escape() first, so it is shown and never taken as mark-up.
class KvHTMLGenerator
{
public:
    // The head up to and including the opening body tag, with the project
    // title; empty when the project data cannot be read at once.
    juce::String begin_html() const;
    juce::String end_html() const;
    // The rules of the head's style sheet, one a line.
    static juce::String style_sheet();
    // The application icon as one line of inline SVG, floated right.
    juce::String app_icon() const;

    juce::String h2(const juce::String& text) const;
    juce::String h3(const juce::String& text) const;
    juce::String h4(const juce::String& text) const;
    juce::String small(const juce::String& text) const;
    juce::String superscript(const juce::String& text) const;
    juce::String paragraph(const juce::String& text) const;
    juce::String list_item(const juce::String& text) const;
    juce::String list_item_preformatted(const juce::String& text) const;
    juce::String span_key(const juce::String& text) const;
    juce::String span_value(const juce::String& text) const;
    juce::String span_unit(const juce::String& text) const;
    juce::String span_comment_block(const juce::String& text) const;
    juce::String span_preformatted(const juce::String& text) const;
    juce::String span_footnote(const juce::String& text) const;

    juce::String begin_list() const;
    juce::String end_list() const;
    juce::String begin_page() const;
    juce::String end_page() const;
    juce::String begin_paragraph() const;
    juce::String end_paragraph() const;
    juce::String line_break() const;
    juce::String horizontal_rule() const;

    // The text with &, <, >, " and ' replaced by their character references.
    static juce::String escape(const juce::String& text);

protected:
    // Table cells and row ends shared by the report tables.
    juce::String indexCell(const juce::String& text) const;
    juce::String timestampCell(const juce::String& text) const;
    juce::String endTableRow() const;

    // Where a comment longer than the list row allows is shown.
    enum class LongComment
    {
        AfterList,
        InItem
    };
    // The first page division's opening: icon, project title and version
    // line. The division stays open.
    juce::String projectTitleBlock(const KV::ProjectHandling::KvProjectDataAccess& access) const;
    // The list of studio information, project number, artist, client and
    // comments (only the ones not empty), the long-comment block where asked,
    // and the end of the page division.
    juce::String projectInformationList(const KV::ProjectHandling::KvProjectDataAccess& access,
                                        LongComment long_comment) const;
};
} // namespace KV::FileHandling
