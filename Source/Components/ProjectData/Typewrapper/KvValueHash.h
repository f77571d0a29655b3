#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <JuceHeader.h>
#include <units.h>

#include "Utilities/KvUuid.h"

namespace KV::Data::ValueHash
{
// Hashes of project-data values (settings records, effects containers). They
// are computed here rather than with std::hash or Boost's helpers, whose
// results differ between library versions and platforms: equal values must
// give equal hashes in every run and process.

// One combine step: seed ^= h + 0x9e3779b9 + (seed << 6) + (seed >> 2), 64-bit unsigned.
constexpr std::uint64_t combine(std::uint64_t seed, std::uint64_t h) noexcept
{
    return seed ^ (h + 0x9e3779b9ULL + (seed << 6) + (seed >> 2));
}

// A double by its bit pattern; +0.0 and -0.0 both hash to 0.
inline std::uint64_t of(double value) noexcept
{
    return value == 0.0 ? 0 : std::bit_cast<std::uint64_t>(value);
}

// A quantity of the units library by its stored double.
template <class Unit, class T, template <typename> class Scale>
std::uint64_t of(const units::unit_t<Unit, T, Scale>& value) noexcept
{
    return of(static_cast<double>(value.value()));
}

inline std::uint64_t of(bool value) noexcept
{
    return value ? 1 : 0;
}

// Integers and enumerations by their value, sign-extended.
template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
std::uint64_t of(T value) noexcept
{
    if constexpr (std::is_enum_v<T>)
        return of(static_cast<std::underlying_type_t<T>>(value));
    else
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// A text: its characters combined from seed 0, each as a signed character.
inline std::uint64_t of(std::string_view text) noexcept
{
    std::uint64_t seed = 0;
    for (const char c : text)
        seed = combine(seed, of(static_cast<signed char>(c)));
    return seed;
}

inline std::uint64_t of(const std::string& text) noexcept
{
    return of(std::string_view(text));
}

// A folder or file by its full path text.
inline std::uint64_t of(const juce::File& file)
{
    return of(file.getFullPathName().toStdString());
}

// An identifier by its 32-digit text.
inline std::uint64_t of(const KV::Util::KvUuid& id)
{
    return of(id.toStdString());
}

// A project-data item by its current value.
template <class Item>
    requires requires(const Item& item) { item.get(); }
std::uint64_t of(const Item& item)
{
    return of(item.get());
}

// The hashes of the members in order, combined from seed 0.
template <class... Members>
std::size_t combined(const Members&... members)
{
    std::uint64_t seed = 0;
    ((seed = combine(seed, of(members))), ...);
    return static_cast<std::size_t>(seed);
}
} // namespace KV::Data::ValueHash
