#include "KvWebProcessLaunch.h"
#include "KvWebViewCalls.h"
// The routing is for the framework's module: here the calls are the system's.
#undef pipe
#undef poll
#undef execv
#undef read

#include <unistd.h>

#include <atomic>

namespace
{
using Program = KV::KvWebProcessLaunch::Program;

std::atomic<Program> web_process_program{Program::Framework};
static_assert(std::atomic<Program>::is_always_lock_free, "read in a forked child");
} // namespace

// Runs in the forked child: only calls that are safe after a fork of a
// program with threads, and never a return into the framework, whose exit()
// would run the copied program's exit handlers.
extern "C" int kv_web_view_exec(const char* path, char* const argv[]) noexcept
{
    switch (web_process_program.load(std::memory_order_relaxed))
    {
    case Program::Framework:
        ::execv(path, argv);
        break;
    case Program::ThisOne:
        ::execv("/proc/self/exe", argv);
        break;
    case Program::None:
        ::_exit(0);
    }
    ::_exit(127);
}

namespace KV
{
void KvWebProcessLaunch::setProgram(Program program) noexcept
{
    web_process_program.store(program, std::memory_order_relaxed);
}

KvWebProcessLaunch::Program KvWebProcessLaunch::getProgram() noexcept
{
    return web_process_program.load(std::memory_order_relaxed);
}
} // namespace KV
