#pragma once

#include <string>
#include <vector>

namespace KV::Test
{
// The mark-up the report pages are made of, written out independently of the
// writers, for the expected pages of the tests.
namespace ReportPage
{
inline std::string head(const std::string& title)
{
    static const std::vector<std::string> rules = {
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
        "span.comment_block{float:right; color: #17526b; margin-right: 8pt; margin-left: 8pt; margin-bottom: 9pt;line-height: 1.4em; font-size: small;}",
        "span.preformatted{float:right; color: #17526b; margin-right: 8pt; margin-left: 8pt; margin-bottom: 9pt;line-height: 1.4em; font-size: small;overflow-x: auto; white-space: pre-wrap; white-space: -moz-pre-wrap; white-space: -pre-wrap; white-space: -o-pre-wrap; word-wrap: break-word;}",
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
        "td.timestamp{text-align: right; font-family: 'Noto Sans', sans-serif; font-weight: 200; font-variant-numeric: tabular-nums; color: #17526b;}",
        "td.summary{text-align: right; font-weight: 600;}",
        "span.marker{display: inline-block; width: 0.8em; height: 0.8em; border-radius: 50%;}",
    };
    std::string text = "<!DOCTYPE html>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"
                       "<head>\n"
                       "<meta charset=\"utf-8\" />\n"
                       "<title>" + title + "</title>\n"
                       "<style type=\"text/css\">\n";
    for (const auto& rule : rules)
        text += rule + "\n";
    return text + "</style>\n</head>\n<body>\n";
}

inline const std::string page_end = "</body>\n</html>\n";
inline const std::string micro = "\xC2\xB5m";
inline const std::string narrow = "\xE2\x80\xAF";

inline std::string row(const std::string& key, const std::string& value)
{
    return "<li><span class='key'>" + key + "</span><span class='value'>" + value + "</span></li>\n";
}
inline std::string row(const std::string& key, const std::string& unit, const std::string& value)
{
    return "<li><span class='key'>" + key + "</span><span class='unit'>" + unit + "</span><span class='value'>" + value +
           "</span></li>\n";
}
inline std::string list(const std::string& rows) { return "<ul>\n" + rows + "</ul>\n"; }
inline std::string group(const std::string& title, const std::string& rows)
{
    return "<h3>" + title + "</h3>\n" + list(rows);
}
// The icon, title and version line that open the first page division.
inline std::string titleBlock(const std::string& icon, const std::string& title)
{
    return "<div class='page'>\n" + icon + "<h2>" + title + "</h2>\n" +
           "<p><small>Kelvane Project Configuration v2.1.0</small></p>\n";
}
inline const std::string time_footnote =
    "<span class='footnote'>All time based values in format 'min:sec.ms'. </span>\n";
} // namespace ReportPage
} // namespace KV::Test
