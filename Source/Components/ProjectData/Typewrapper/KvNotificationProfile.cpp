/*
 * Turns a registration entry into one line of diagnostic text, with names but no numbers.
 */
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"

namespace KV::Data
{
namespace
{
template <typename E>
std::string nameList(const std::vector<E>& values)
{
    std::string text;
    // Each name is followed by a space, so a filled list ends in one and an empty list gives no
    // text.
    for (const auto value : values)
        text += std::string(KV::Enum::name(value)) + " ";
    return text;
}
} // namespace

std::string KvNotificationProfile::Entry::getDescription() const
{
    // Domains and actions above 512 leave their label bare: Preset (16384) prints as "Domain:".
    return "Domain:" + std::string(getNotificationContextName(domain)) + ", Action:" + std::string(getNotificationContextName(action))
           + ", Source:" + std::string(KV::Enum::name(source)) + ", AllItems:" + (enable_all_ids ? "1" : "0")
           + ", ItemIdGroups:" + nameList(item_id_groups) + ", EnabledId:" + nameList(enabled_ids)
           + ", DisabledIds:" + nameList(disabled_ids);
}
} // namespace KV::Data
