#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Infrastructure/Messaging/KvMessagePayloadBase.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
// Appends one payload value to a log text: an enumeration by its name (its
// number when it has no names), a bool as 1 or 0, everything else through
// the string builder (a value without a text form appends nothing).
template <class T>
void appendPayloadValue(Orlisk::Lib::Util::StringConcat& text, const T& value)
{
    if constexpr (std::is_enum_v<T>)
    {
        if constexpr (requires { KV::Enum::name(value); })
            text << KV::Enum::name(value);
        else
            text << static_cast<long long>(value);
    }
    else if constexpr (std::is_same_v<T, bool>)
        text << (value ? "1" : "0");
    else
        text << value;
}

// A payload of values of the given types, read by position.
template <class... T>
class KvMessagePayloadParameterTemplate : public KvMessagePayloadBase
{
public:
    using Values = std::tuple<T...>;

    template <class... Args>
        requires(sizeof...(Args) == sizeof...(T) &&
                 !(sizeof...(Args) == 1 && (std::is_base_of_v<KvMessagePayloadBase, std::remove_cvref_t<Args>> && ...)))
    explicit KvMessagePayloadParameterTemplate(Args&&... args) : m_values(std::forward<Args>(args)...)
    {
    }
    KvMessagePayloadParameterTemplate() = default;

    template <std::size_t I>
    const auto& get() const noexcept
    {
        return std::get<I>(m_values);
    }
    template <std::size_t I>
    auto& get() noexcept
    {
        return std::get<I>(m_values);
    }
    const Values& getValues() const noexcept { return m_values; }

    // Every value in order, each followed by "; ".
    std::string describe() const override
    {
        Orlisk::Lib::Util::StringConcat text;
        std::apply([&text](const auto&... value) { ((appendPayloadValue(text, value), text << "; "), ...); },
                   m_values);
        return text.toString();
    }

protected:
    Values m_values;
};
} // namespace KV::Messaging
