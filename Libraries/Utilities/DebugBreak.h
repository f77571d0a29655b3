#pragma once

namespace Orlisk::Lib::Util
{
// A trap instruction: a debugger stops here; without one the process ends (SIGTRAP).
[[noreturn]] void debugBreak();
} // namespace Orlisk::Lib::Util
