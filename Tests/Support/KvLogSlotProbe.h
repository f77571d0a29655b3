#pragma once

#include "Logging/KvLog.h"

#include <thread>

namespace KV::Test
{
// Whether another thread gets the logger's block slot at the first try
// (without waiting): true once nobody holds it.
inline bool isLogSlotFree()
{
    bool taken = false;
    std::thread other([&taken] {
        const KvLogger::NoSlotWaitScope no_wait;
        taken = KvLogger::beginMultipleLogs();
        KvLogger::endMultipleLogs();
    });
    other.join();
    return taken;
}
} // namespace KV::Test
