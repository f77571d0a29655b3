#pragma once

#include <cstdint>
#include <string>

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Typewrapper/ItemFlags.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Data::SettingsJson
{
// An enumeration item written as its number rather than its name (stored
// files rely on it). Reading takes the number of an enumerator, stored as it
// stands (any other number is a parse failure), or a name, which goes through
// the checked setter.
// Every other item has the common form of KvProjectDataTypeJson.h.

template <class Item>
void saveAsNumber(cereal::JSONOutputArchive& archive, const Item& item)
{
    archive(cereal::make_nvp(KV::Enum::name(item.getItemId()).data(), static_cast<std::int32_t>(item.get())));
}

template <class Item>
void loadNumberOrName(cereal::JSONInputArchive& archive, Item& item)
{
    using T = typename Item::ValueType;
    // The name tables hold string literals, so the text outlives the archive call.
    const char* name = KV::Enum::name(item.getItemId()).data();
    std::int32_t number = 0;
    try
    {
        archive(cereal::make_nvp(name, number));
    }
    catch (const cereal::RapidJSONException&)
    {
        // Not an integer: the member is still the current one, so it is read again as a name.
        std::string text;
        archive(cereal::make_nvp(name, text));
        Detail::loadEnumName(item, text);
        return;
    }
    // A number that names no enumerator is malformed like any wrong value.
    const auto value = KV::Enum::fromInteger<T>(number);
    if (!value)
        throw cereal::Exception(std::string("JSON member ") + name + ": " + std::to_string(number) +
                                " is no value of " + std::string(KV::Enum::typeName<T>()));
    item.getValueRefForDocument() = *value;
}
} // namespace KV::Data::SettingsJson
