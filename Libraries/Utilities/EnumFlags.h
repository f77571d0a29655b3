/*
 * Gives type-checked bit operations on an enumeration by storing the flags in its underlying
 * integer type. Everything is constexpr, and set() and clear() return the object so that calls can
 * be chained.
 */
#pragma once

#include <type_traits>

namespace Orlisk::Lib::Util
{
// True when every bit of `bits` is set in `value`.
template <class T>
constexpr bool isSet(T value, T bits) noexcept
{
    // Scoped enumerations have no & operator, so they are converted first; plain integers, which
    // test() passes, take the other branch.
    if constexpr (std::is_enum_v<T>)
    {
        using U = std::underlying_type_t<T>;
        // Comparing with bits demands all of them: value 6 holds bits 2, but not bits 3, as 6 & 3
        // is 2. With bits 0 the result is true.
        return (static_cast<U>(value) & static_cast<U>(bits)) == static_cast<U>(bits);
    }
    else
        return (value & bits) == bits;
}

// A set of flags of an enumeration whose enumerators are single bits.
template <class E>
class EnumFlags
{
public:
    using Underlying = std::underlying_type_t<E>;

    constexpr EnumFlags() noexcept = default;
    // Implicit, so that a bare enumerator can be the right operand of the operators below; the
    // left one must already be an EnumFlags.
    constexpr EnumFlags(E flag) noexcept : m_bits(static_cast<Underlying>(flag)) {}
    constexpr explicit EnumFlags(Underlying bits) noexcept : m_bits(bits) {}

    constexpr EnumFlags& set(E flag) noexcept
    {
        // For underlying types narrower than int, the operators yield int, hence the cast back.
        m_bits = static_cast<Underlying>(m_bits | static_cast<Underlying>(flag));
        return *this;
    }
    constexpr EnumFlags& clear(E flag) noexcept
    {
        // Masks out just this flag: clearing 2 from 7 leaves 5.
        m_bits = static_cast<Underlying>(m_bits & ~static_cast<Underlying>(flag));
        return *this;
    }
    constexpr bool test(E flag) const noexcept { return isSet(m_bits, static_cast<Underlying>(flag)); }
    constexpr bool any() const noexcept { return m_bits != 0; }
    constexpr bool none() const noexcept { return m_bits == 0; }
    constexpr Underlying value() const noexcept { return m_bits; }

    constexpr EnumFlags operator|(EnumFlags other) const noexcept { return EnumFlags(Underlying(m_bits | other.m_bits)); }
    constexpr EnumFlags operator&(EnumFlags other) const noexcept { return EnumFlags(Underlying(m_bits & other.m_bits)); }
    constexpr EnumFlags operator^(EnumFlags other) const noexcept { return EnumFlags(Underlying(m_bits ^ other.m_bits)); }
    constexpr EnumFlags& operator|=(EnumFlags other) noexcept { m_bits = Underlying(m_bits | other.m_bits); return *this; }
    constexpr EnumFlags& operator&=(EnumFlags other) noexcept { m_bits = Underlying(m_bits & other.m_bits); return *this; }
    constexpr bool operator==(const EnumFlags&) const noexcept = default;

private:
    Underlying m_bits = 0;
};
} // namespace Orlisk::Lib::Util
