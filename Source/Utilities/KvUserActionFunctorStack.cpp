/*
 * Runs the newest user action for a failed check from a copy taken by top(), so the action may
 * itself use the stack without deadlock.
 */
#include "Utilities/KvUserActionFunctorStack.h"

#include <cstdio>

#include "Utilities/DebugBreak.h"

namespace KV::Util
{
void KvUserActionFunctorStack::call(const KvSourceLocationInfo& location, const char* expression) const
{
    const KvUserActionFunctor functor = top();
    if (!functor)
    {
        std::fputs("Assertion user action called without an installed action\n", stderr);
        Orlisk::Lib::Util::debugBreak();
    }
    functor(KvSourceLocationInfo(location), expression);
}
} // namespace KV::Util
