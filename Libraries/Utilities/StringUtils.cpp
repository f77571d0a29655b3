/*
 * Splits texts at a delimiter and compares texts without regard to case. The comparison
 * lower-cases copies of both texts and then compares those exactly, so the caller's strings stay
 * as they are.
 */
#include "Utilities/StringUtils.h"

#include <locale>
#include <stdexcept>

namespace Orlisk::Lib::Util
{
std::vector<std::string> splitString(std::string text, const std::string& delimiter)
{
    // An empty delimiter would never shorten the rest.
    if (delimiter.empty())
        throw std::invalid_argument("splitString: empty delimiter");

    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto found = text.find(delimiter, start);
        if (found == std::string::npos)
        {
            // What follows the last delimiter is a piece too, even when empty: "a," gives "a" and
            // "".
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
}

namespace
{
std::string toLower(const std::string& text)
{
    const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
    std::string lower = text;
    for (auto& c : lower)
        c = facet.tolower(c);
    return lower;
}
} // namespace

bool compareCaseInsensitive(const std::string& a, const std::string& b, bool allow_prefix)
{
    const std::string la = toLower(a);
    const std::string lb = toLower(b);
    if (la == lb)
        return true;
    if (!allow_prefix)
        return false;
    // The order of the arguments does not matter: "Ste" matches "STEREO" either way round. An
    // empty text begins every other, so it matches anything here.
    const auto& shorter = la.size() < lb.size() ? la : lb;
    const auto& longer = la.size() < lb.size() ? lb : la;
    return longer.compare(0, shorter.size(), shorter) == 0;
}
} // namespace Orlisk::Lib::Util
