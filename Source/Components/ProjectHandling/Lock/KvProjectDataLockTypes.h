#pragma once

#include <cstdint>

namespace KV::ProjectHandling
{
// What a project-data lock object is asked to do; a bit set.
enum class LockFlags : std::uint32_t
{
    Unknown = 0,
    AccessRead = 1,
    AccessWrite = 2,
    // The constructor does not lock; lock() or tryLock() follows.
    NoLockInConstructor = 0x10,
    // The destructor does not unlock; the owner calls unlock().
    NoUnlockInDestructor = 0x20,
    // The holding thread is not recorded, so the lock may be released on
    // another thread (a groove run locks on one thread and ends on another).
    NoThreadIdAccounting = 0x40
};

constexpr LockFlags operator|(LockFlags a, LockFlags b) noexcept
{
    return static_cast<LockFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr bool IsBitSet(LockFlags flags, LockFlags bit) noexcept
{
    return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(bit)) == static_cast<std::uint32_t>(bit) &&
           static_cast<std::uint32_t>(bit) != 0;
}

// The kind in which a lock is held.
enum class AccessType : std::int32_t
{
    Unknown = 0,
    Read = 1,
    Write = 2
};

// The access kind of a flag set: its two low bits.
constexpr AccessType getAccessType(LockFlags flags) noexcept
{
    return static_cast<AccessType>(static_cast<std::uint32_t>(flags) & 3u);
}

constexpr bool isReadOrWrite(AccessType access_type) noexcept
{
    return (static_cast<std::int32_t>(access_type) & 3) != 0;
}

// Whether a lock held as `held` allows work that needs `wanted`: a write lock
// allows reading too.
constexpr bool accessFits(AccessType held, AccessType wanted) noexcept
{
    if (wanted == AccessType::Read)
        return held == AccessType::Read || held == AccessType::Write;
    if (wanted == AccessType::Write)
        return held == AccessType::Write;
    return false;
}
} // namespace KV::ProjectHandling
