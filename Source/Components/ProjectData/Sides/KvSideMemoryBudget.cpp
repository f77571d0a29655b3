/*
 * Settles how many bytes the sides may hold and which of them must leave to keep to that.
 * getBudget asks its sources in turn; a text that is no size is logged and the next source is
 * asked, down to the default. Nothing is cached, so every call reads the sources and logs again.
 * chooseSidesToRelease works on the figures passed in and only names indexes: freeing the memory
 * is left to the caller.
 */
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/SystemMemory.h"

namespace KV::Data
{
std::int64_t KvSideMemoryBudget::parseSize(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // Any number of 18 digits fits 64 bits, so std::stoll below cannot throw for its range.
    if (digits == 0 || digits > 18)
        return -1;
    const std::int64_t number = std::stoll(std::string(text.substr(0, digits)));
    // A space between number and unit stays in the unit, so "6 GB" is refused while " 6GB " is
    // taken.
    std::string unit(text.substr(digits));
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // "GIB" and "GB" both shrink to "G"; a lone "B" is left for the check below.
    if (unit.size() > 1 && (unit.substr(1) == "IB" || unit.substr(1) == "B"))
        unit.resize(1);
    int shift = 0;
    if (unit == "K")
        shift = 10;
    else if (unit == "M")
        shift = 20;
    else if (unit == "G")
        shift = 30;
    else if (unit == "T")
        shift = 40;
    else if (!unit.empty() && unit != "B")
        return -1;
    // Compared before shifting, as the shift could overflow: with G the largest number taken is
    // 8589934591.
    if (number <= 0 || number > (std::numeric_limits<std::int64_t>::max() >> shift))
        return -1;
    return number << shift;
}

std::int64_t KvSideMemoryBudget::getDefaultBudget()
{
    const auto physical = static_cast<std::int64_t>(Orlisk::Lib::Util::getSystemMemorySize(1));
    return physical > 0 ? physical / 2 : std::int64_t{4} << 30;
}

namespace
{
// The size the setting names, logged as it is taken; -1 (logged) when it is no size.
std::int64_t takeSetting(const char* name, const std::string& value)
{
    const std::int64_t bytes = KvSideMemoryBudget::parseSize(value);
    if (bytes <= 0)
    {
        KV_LOG(Warning, ProjectData, name << " is not a size, ignored: " << value);
        return -1;
    }
    // Taken as it is: the user asked for it. Sides then stay in memory
    // until the system itself runs short.
    if (const auto physical = static_cast<std::int64_t>(Orlisk::Lib::Util::getSystemMemorySize(1));
        physical > 0 && bytes > physical)
        KV_LOG(Warning, ProjectData,
               name << " of " << bytes << " bytes is more than the machine's memory (" << physical
                    << " bytes): sides stay in memory until the system runs short of it.");
    return bytes;
}
} // namespace

std::int64_t KvSideMemoryBudget::getBudget()
{
    // An empty variable counts as not set and is passed over without a warning.
    if (const char* value = std::getenv(EnvironmentVariable); value != nullptr && *value != '\0')
        if (const auto bytes = takeSetting(EnvironmentVariable, value); bytes > 0)
            return bytes;
    if (InterfaceManager().hasInterface<KV::Config::KvIConfigManager>())
    {
        const std::string value =
            InterfaceManager().getInterface<KV::Config::KvIConfigManager>()->retrieveConfigValueString(ConfigKey, "");
        if (!value.empty())
            if (const auto bytes = takeSetting(ConfigKey, value); bytes > 0)
                return bytes;
    }
    return getDefaultBudget();
}

std::vector<int> KvSideMemoryBudget::chooseSidesToRelease(std::vector<Side> sides, std::int64_t needed,
                                                          std::int64_t budget)
{
    std::int64_t held = 0;
    // Sides that may not leave count too, since they take up room all the same.
    for (const auto& side : sides)
        held += side.bytes;
    std::stable_sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
        return a.stale != b.stale ? a.stale : a.last_use < b.last_use;
    });
    std::vector<int> chosen;
    for (const auto& side : sides)
    {
        // Checked before each pick, so no more sides go than needed. With a budget of 10, 4 needed
        // and sides of 5 and 4 bytes, 9 + 4 is too much; once the older side of 4 is named, 5 + 4
        // fits and the loop ends.
        if (held + needed <= budget)
            break;
        if (!side.may_leave || side.bytes <= 0)
            continue;
        chosen.push_back(side.index);
        held -= side.bytes;
    }
    return chosen;
}
} // namespace KV::Data
