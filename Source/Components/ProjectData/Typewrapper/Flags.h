/*
 * Keeps on/off marks as bits of one 32-bit word, with the enumerators of E serving as the bit
 * masks.
 */
#pragma once

#include <cstdint>

namespace Orlisk::Typewrapper
{
// The flag word of a wrapped value; empty after construction.
template <typename E>
class Flags
{
public:
    std::uint32_t getFlags() const noexcept { return m_flags; }
    void setFlags(std::uint32_t flags) noexcept { m_flags = flags; }
    // True if any bit of the flag is set; an enumerator of 0 always gives false.
    bool hasFlag(E flag) const noexcept { return (m_flags & static_cast<std::uint32_t>(flag)) != 0; }
    void setFlag(E flag, bool on) noexcept
    {
        if (on)
            m_flags |= static_cast<std::uint32_t>(flag);
        else
            m_flags &= ~static_cast<std::uint32_t>(flag);
    }

private:
    std::uint32_t m_flags = 0;
};
} // namespace Orlisk::Typewrapper
