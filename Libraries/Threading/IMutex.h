#pragma once

namespace Orlisk::Lib::Threading
{
// An exclusive mutex behind an interface, so users need not know the implementation.
class IMutex
{
public:
    virtual ~IMutex() = default;
    virtual void lock() = 0;
    virtual bool try_lock() = 0;
    virtual void unlock() = 0;
};
} // namespace Orlisk::Lib::Threading
