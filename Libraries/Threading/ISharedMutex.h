#pragma once

#include "Threading/IMutex.h"

namespace Orlisk::Lib::Threading
{
// A mutex with exclusive and shared ownership.
class ISharedMutex : public IMutex
{
public:
    virtual void lock_shared() = 0;
    virtual bool try_lock_shared() = 0;
    virtual void unlock_shared() = 0;
};
} // namespace Orlisk::Lib::Threading
