#pragma once

#include <string>

#include "Components/FileHandlers/Reports/KvHTMLGenerator.h"
#include "Support/KvBuildVersion.h"

namespace KV::Test
{
// The mark-up the report pages are made of, written out independently of the
// writers (but for the style sheet), for the expected pages of the tests.
namespace ReportPage
{
inline std::string head(const std::string& title)
{
    std::string text = "<!DOCTYPE html>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"
                       "<head>\n"
                       "<meta charset=\"utf-8\" />\n"
                       "<title>" + title + "</title>\n"
                       "<style type=\"text/css\">\n";
    // The rules are the generator's own: data, not a result to check.
    return text + KV::FileHandling::KvHTMLGenerator::style_sheet().toStdString() + "</style>\n</head>\n<body>\n";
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
           "<p><small>Kelvane Project Configuration v" + KV::Test::projectVersion() + "</small></p>\n";
}
inline const std::string time_footnote =
    "<span class='footnote'>All time based values in format 'min:sec.ms'. </span>\n";
} // namespace ReportPage
} // namespace KV::Test
