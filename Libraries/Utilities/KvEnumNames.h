#pragma once

// Names of enumerators, without compiler reflection: one X-macro list per
// enumeration declares the enumerators and their names together, so the two
// can never drift apart.
//
//   #define KV_COLOUR_LIST(X) X(Red) X(Green, 5) X(Blue)
//   KV_ENUM_CLASS(Colour, int, KV_COLOUR_LIST)              // namespace scope
//
//   class Holder {
//   public:
//       KV_MEMBER_ENUM_CLASS(State, int, KV_STATE_LIST)     // inside a class
//   };
//
// An existing enumeration (declared elsewhere) gets its names with
// KV_ENUM_NAMES(Type, LIST) in the enumeration's own namespace, or
// KV_MEMBER_ENUM_NAMES inside its class. Entries may carry an explicit value
// (negative, sparse or large); lists of any length are supported.
//
//   KV::Enum::name(Colour::Green)            -> "Green" ("" outside the list)
//   KV::Enum::fromName<Colour>("Blue")       -> std::optional<Colour>
//   KV::Enum::fromInteger<Colour>(5)         -> std::optional<Colour>
//   KV::Enum::values<Colour>()               -> std::array<Colour, 3>
//   KV::Enum::count<Colour>()                -> 3
//   KV::Enum::typeName<Colour>()             -> "Colour"
//   KV::Enum::contains(Colour{7})            -> false

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace KV::Enum
{
template <typename E>
struct Entry
{
    E value;
    std::string_view name;
};

template <typename E, std::size_t N>
struct Table
{
    std::string_view type_name;
    std::array<Entry<E>, N> entries;
};

namespace Detail
{
template <typename E>
concept Named = std::is_enum_v<E> && requires(E e) { kvEnumTable(e); };

template <Named E>
constexpr auto table() noexcept
{
    return kvEnumTable(E{});
}
} // namespace Detail

template <Detail::Named E>
constexpr std::string_view name(E value) noexcept
{
    for (const auto& entry : Detail::table<E>().entries)
        if (entry.value == value)
            return entry.name;
    return {};
}

template <Detail::Named E>
constexpr std::optional<E> fromName(std::string_view text) noexcept
{
    for (const auto& entry : Detail::table<E>().entries)
        if (entry.name == text)
            return entry.value;
    return std::nullopt;
}

template <Detail::Named E>
constexpr std::optional<E> fromInteger(std::underlying_type_t<E> number) noexcept
{
    for (const auto& entry : Detail::table<E>().entries)
        if (static_cast<std::underlying_type_t<E>>(entry.value) == number)
            return entry.value;
    return std::nullopt;
}

template <Detail::Named E>
constexpr bool contains(E value) noexcept
{
    return !name(value).empty();
}

template <Detail::Named E>
constexpr std::size_t count() noexcept
{
    return Detail::table<E>().entries.size();
}

template <Detail::Named E>
constexpr auto values() noexcept
{
    constexpr auto table = Detail::table<E>();
    std::array<E, table.entries.size()> result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = table.entries[i].value;
    return result;
}

template <Detail::Named E>
constexpr std::optional<std::size_t> index(E value) noexcept
{
    const auto table = Detail::table<E>();
    for (std::size_t i = 0; i < table.entries.size(); ++i)
        if (table.entries[i].value == value)
            return i;
    return std::nullopt;
}

template <Detail::Named E>
constexpr std::string_view typeName() noexcept
{
    return Detail::table<E>().type_name;
}

template <typename E>
constexpr auto toInteger(E value) noexcept
{
    return static_cast<std::underlying_type_t<E>>(value);
}
} // namespace KV::Enum

#define KV_ENUM_DETAIL_DECLARE(name, ...) name __VA_OPT__(= __VA_ARGS__),
#define KV_ENUM_DETAIL_ENTRY(name, ...) ::KV::Enum::Entry<KvEnumSelf>{KvEnumSelf::name, #name},

#define KV_ENUM_DETAIL_TABLE(Type, LIST)                                                         \
    constexpr auto kvEnumTable(Type) noexcept                                                    \
    {                                                                                            \
        using KvEnumSelf = Type;                                                                 \
        constexpr ::KV::Enum::Entry<KvEnumSelf> kv_entries[] = {LIST(KV_ENUM_DETAIL_ENTRY)};     \
        constexpr std::size_t kv_size = sizeof(kv_entries) / sizeof(kv_entries[0]);              \
        ::KV::Enum::Table<KvEnumSelf, kv_size> table{#Type, {}};                                 \
        for (std::size_t i = 0; i < kv_size; ++i)                                                \
            table.entries[i] = kv_entries[i];                                                    \
        return table;                                                                            \
    }

// Names for an enumeration declared elsewhere, at the enumeration's namespace scope.
#define KV_ENUM_NAMES(Type, LIST) [[maybe_unused]] KV_ENUM_DETAIL_TABLE(Type, LIST)
// Names for an enumeration nested in a class, inside that class.
#define KV_MEMBER_ENUM_NAMES(Type, LIST) friend KV_ENUM_DETAIL_TABLE(Type, LIST)

#define KV_ENUM_CLASS(Type, Underlying, LIST)                                                    \
    enum class Type : Underlying { LIST(KV_ENUM_DETAIL_DECLARE) };                               \
    KV_ENUM_NAMES(Type, LIST)

#define KV_MEMBER_ENUM_CLASS(Type, Underlying, LIST)                                             \
    enum class Type : Underlying { LIST(KV_ENUM_DETAIL_DECLARE) };                               \
    KV_MEMBER_ENUM_NAMES(Type, LIST)

// Plain (unscoped) enumerations, for values that are also used as integers.
#define KV_ENUM_PLAIN(Type, Underlying, LIST)                                                    \
    enum Type : Underlying { LIST(KV_ENUM_DETAIL_DECLARE) };                                     \
    KV_ENUM_NAMES(Type, LIST)

#define KV_MEMBER_ENUM_PLAIN(Type, Underlying, LIST)                                             \
    enum Type : Underlying { LIST(KV_ENUM_DETAIL_DECLARE) };                                     \
    KV_MEMBER_ENUM_NAMES(Type, LIST)
