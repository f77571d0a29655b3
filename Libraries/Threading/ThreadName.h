#pragma once

#include <string>
#include <string_view>

namespace Orlisk::Lib::Threading
{
// The longest thread name Linux accepts, without the terminating zero.
inline constexpr std::size_t os_thread_name_limit = 15;

// Names the calling thread. The OS gets the name cut to 15 bytes (at a UTF-8
// character boundary); getThreadName() and the logs keep the full name. The
// process's main thread keeps its OS name, which is the process name.
void setThreadName(std::string_view name);

// The full name given by setThreadName on this thread; empty when none was given.
std::string getThreadName();

// The name as handed to the OS.
std::string toOsThreadName(std::string_view name);

// Limits every thread of the process (threads started later inherit it) to
// count processors: the first count of those the process was allowed at the
// first call. The count is clamped to 1..that many; the full count lifts the
// limit (the starting set again). False when the system refuses the set.
bool restrictCpuCores(unsigned count);
} // namespace Orlisk::Lib::Threading
