#include "Threading/ThreadName.h"

#include <pthread.h>
#include <unistd.h>

namespace Orlisk::Lib::Threading
{
namespace
{
thread_local std::string t_thread_name;
}

std::string toOsThreadName(std::string_view name)
{
    if (name.size() <= os_thread_name_limit)
        return std::string(name);
    std::size_t cut = os_thread_name_limit;
    // Do not split a UTF-8 sequence: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut));
}

void setThreadName(std::string_view name)
{
    t_thread_name = std::string(name);
    // The main thread's name is the process name that pgrep and task
    // managers show: it keeps the program's name.
    if (::gettid() == ::getpid())
        return;
    const std::string os_name = toOsThreadName(name);
    ::pthread_setname_np(::pthread_self(), os_name.c_str());
}

std::string getThreadName()
{
    return t_thread_name;
}

bool restrictCpuCores(unsigned)
{
    return true;
}
} // namespace Orlisk::Lib::Threading
