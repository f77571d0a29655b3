#include "Utilities/DebugBreak.h"

#include <csignal>
#include <cstdlib>

namespace Orlisk::Lib::Util
{
void debugBreak()
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    std::raise(SIGTRAP);
#endif
    // Continued from a debugger: there is no sane way back.
    std::abort();
}
} // namespace Orlisk::Lib::Util
