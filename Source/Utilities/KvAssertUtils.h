#pragma once

#include <functional>

#include "Utilities/KvAssertionControl.h"
#include "Utilities/KvAssertionException.h"
#include "Utilities/KvAssertionHitCounter.h"
#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

namespace KV::Util
{
// Runs the action under mode ThrowKvErrorViaEH or ThrowException and tells
// whether it raised that mode's exception. Other modes, or the other mode's
// exception, stop the process; any other exception passes on.
bool expectAssertion(KvAssertionControl::AssertionMode mode, const std::function<void()>& action);
} // namespace KV::Util

// The check forms. The condition is evaluated once; the location and the
// expression text are built only when it is false. A check that always fails
// carries its message as the condition: KV_ASSERT(!"Unknown item id").
#define KV_ASSERT(condition)                                                                         \
    do                                                                                               \
    {                                                                                                \
        if (!(condition))                                                                            \
            ::KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, #condition);             \
    } while (false)

#define KV_PRECONDITION(condition) KV_ASSERT(condition)
#define KV_POSTCONDITION(condition) KV_ASSERT(condition)
