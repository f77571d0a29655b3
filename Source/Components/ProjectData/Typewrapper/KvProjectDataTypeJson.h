#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include <JuceHeader.h>
#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/KvReplacedDocumentValues.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/KvUuid.h"
#include "Utilities/KvUtf8Text.h"

// The JSON form of a project-data value: one member of the current object,
// named by the value's ItemId. A document hands the value to the archive
// without a name: archive(track.m_title, track.m_master_file).
//
// Writing reads the stored value without a report. Reading stores numbers,
// flags, integers, texts, ids and paths directly (no range or pool check, no
// report); an enumeration is read by name and goes through the value's
// checked, reported assignment; an unknown name, or one the value's pool
// refuses, leaves it as it was and is noted as replaced (the user is told).
// A value read counts as set by the user (it keeps its value on a unit switch).

namespace KV::Data
{
namespace Detail
{
template <class T>
concept JsonUnitValue = requires(const T& value) {
    { value.template to<double>() } -> std::same_as<double>;
};

// The name tables hold string literals, so the text outlives the archive call.
inline const char* jsonMemberName(ItemId id)
{
    return KV::Enum::name(id).data();
}

// An enumeration read by name: through the checked setter; a name the value
// does not take is noted with what the value holds instead.
template <class Item>
void loadEnumName(Item& item, const std::string& text)
{
    using T = typename Item::ValueType;
    const auto value = KV::Enum::fromName<T>(text);
    if (value && item.set(*value, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                          Orlisk::Typewrapper::ChangeSource::Assignment))
        item.setFlag(ItemFlags::SetByUser, true);
    if (value && item.get() == *value)
        return;
    KvReplacedDocumentValues::Value replaced{item.getItemId(), std::string(KV::Enum::typeName<T>()), text,
                                             std::string(KV::Enum::name(item.get())), {}};
    if constexpr (requires { item.getValuePool(); })
        for (const T offered : item.getValuePool())
            replaced.offered.emplace_back(KV::Enum::name(offered));
    else
        for (const T offered : KV::Enum::values<T>())
            replaced.offered.emplace_back(KV::Enum::name(offered));
    KvReplacedDocumentValues::note(std::move(replaced));
}
} // namespace Detail

template <typename T, template <typename> class... Policies>
void save(cereal::JSONOutputArchive& archive, const KvProjectDataType<T, Policies...>& item)
{
    const char* name = Detail::jsonMemberName(item.getItemId());
    const auto& value = item.getValueRef();
    if constexpr (std::is_enum_v<T>)
        archive(cereal::make_nvp(name, std::string(KV::Enum::name(value))));
    else if constexpr (Detail::JsonUnitValue<T>)
        archive(cereal::make_nvp(name, value.template to<double>()));
    else if constexpr (std::is_same_v<T, juce::File>)
        archive(cereal::make_nvp(name, value.getFullPathName().toStdString()));
    else if constexpr (std::is_same_v<T, KV::Util::KvUuid>)
        archive(cereal::make_nvp(name, value.toStdString()));
    else
        archive(cereal::make_nvp(name, value));
}

template <typename T, template <typename> class... Policies>
void load(cereal::JSONInputArchive& archive, KvProjectDataType<T, Policies...>& item)
{
    const char* name = Detail::jsonMemberName(item.getItemId());
    if constexpr (std::is_enum_v<T>)
    {
        std::string text;
        archive(cereal::make_nvp(name, text));
        Detail::loadEnumName(item, text);
    }
    else if constexpr (Detail::JsonUnitValue<T>)
    {
        double number = 0.0;
        archive(cereal::make_nvp(name, number));
        item.getValueRefForDocument() = T(number);
    }
    else if constexpr (std::is_same_v<T, juce::File>)
    {
        std::string path;
        archive(cereal::make_nvp(name, path));
        item.getValueRefForDocument() = path.empty() ? juce::File() : juce::File(KV::Util::KvUtf8Text::toText(path));
    }
    else if constexpr (std::is_same_v<T, KV::Util::KvUuid>)
    {
        std::string text;
        archive(cereal::make_nvp(name, text));
        item.getValueRefForDocument() = KV::Util::KvUuid(KV::Util::KvUtf8Text::toText(text));
    }
    else
    {
        T value{};
        archive(cereal::make_nvp(name, value));
        item.getValueRefForDocument() = value;
    }
}
} // namespace KV::Data

namespace cereal
{
// A value writes its own named member into the object that is open, so the
// archive opens no node of its own for it.
template <typename T, template <typename> class... Policies>
void prologue(JSONOutputArchive&, const KV::Data::KvProjectDataType<T, Policies...>&)
{
}
template <typename T, template <typename> class... Policies>
void epilogue(JSONOutputArchive&, const KV::Data::KvProjectDataType<T, Policies...>&)
{
}
template <typename T, template <typename> class... Policies>
void prologue(JSONInputArchive&, const KV::Data::KvProjectDataType<T, Policies...>&)
{
}
template <typename T, template <typename> class... Policies>
void epilogue(JSONInputArchive&, const KV::Data::KvProjectDataType<T, Policies...>&)
{
}
} // namespace cereal
