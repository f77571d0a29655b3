/*
 * Stores a source position and prints it in a long and a short form; the constructor trims the
 * function signature once, so both forms work from the bare name and append the "()" themselves.
 */
#include "Exceptions/SourceLocationInfo.h"

#include "Utilities/StringConcat.h"

#include <string_view>

SourceLocationInfo::SourceLocationInfo(std::string file, int line, std::string function)
    : m_file(std::move(file)), m_line(line), m_function(trimFunctionName(std::move(function)))
{
}

std::string SourceLocationInfo::trimFunctionName(std::string function)
{
    // clang writes an anonymous namespace as "(anonymous namespace)", whose
    // "(" would end the name before it starts; g++ writes "{anonymous}".
    static constexpr std::string_view clang_form = "(anonymous namespace)";
    static constexpr std::string_view gcc_form = "{anonymous}";
    // The replacement does not contain the searched text, so resuming at the same position still
    // ends.
    for (auto at = function.find(clang_form); at != std::string::npos; at = function.find(clang_form, at))
        function.replace(at, clang_form.size(), gcc_form);

    // Cutting at the parenthesis comes first because parameters hold blanks too: "void A::f(int
    // x)" becomes "void A::f", then "A::f".
    if (const auto paren = function.find('('); paren != std::string::npos)
        function.erase(paren);
    if (const auto blank = function.rfind(' '); blank != std::string::npos)
        function.erase(0, blank + 1);
    return function;
}

std::string SourceLocationInfo::getText() const
{
    // A "/" wins over a later "\": paths from this platform use "/".
    std::string_view name = m_file;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    else if (const auto backslash = name.rfind('\\'); backslash != std::string_view::npos)
        name.remove_prefix(backslash + 1);

    Orlisk::Lib::Util::StringConcat text;
    text << name << ":" << m_line << " --- " << m_function << "()";
    return text.toString();
}

std::string SourceLocationInfo::getShortText() const
{
    Orlisk::Lib::Util::StringConcat text;
    text << m_function << "():" << m_line;
    return text.toString();
}

bool SourceLocationInfo::isEmpty() const
{
    // The function name does not count: a file and a non-zero line suffice.
    return m_file.empty() || m_line == 0;
}
