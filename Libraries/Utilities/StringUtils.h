#pragma once

#include <string>
#include <vector>

namespace Orlisk::Lib::Util
{
// Splits at every occurrence of a non-empty delimiter; pieces may be empty
// ("a,,b" gives "a", "", "b"; "" gives one empty piece).
std::vector<std::string> splitString(std::string text, const std::string& delimiter);

// Equal ignoring case (the global locale's lower-casing); with allow_prefix
// also true when the shorter text begins the longer one.
bool compareCaseInsensitive(const std::string& a, const std::string& b, bool allow_prefix);
} // namespace Orlisk::Lib::Util
