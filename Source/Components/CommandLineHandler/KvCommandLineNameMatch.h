#pragma once

#include <map>
#include <optional>
#include <string>

#include "Utilities/StringUtils.h"

namespace KV::Lifecycle
{
// The first name, in key order, that equals the value ignoring case or of
// which one is the beginning of the other. An empty value matches nothing.
template <class T>
std::optional<T> matchName(const std::map<std::string, T>& names, const std::string& value)
{
    if (value.empty())
        return std::nullopt;
    for (const auto& [name, mapped] : names)
        if (Orlisk::Lib::Util::compareCaseInsensitive(value, name, true))
            return mapped;
    return std::nullopt;
}

// The names in key order, joined by "|".
template <class T>
std::string joinNames(const std::map<std::string, T>& names)
{
    std::string text;
    for (const auto& entry : names)
        text += entry.first + "|";
    if (!text.empty())
        text.pop_back();
    return text;
}
} // namespace KV::Lifecycle
