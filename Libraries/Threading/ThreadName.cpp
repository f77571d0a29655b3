#include "Threading/ThreadName.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace Orlisk::Lib::Threading
{
namespace
{
thread_local std::string t_thread_name;

// The processors the process had before its first restriction.
std::mutex s_affinity_mutex;
bool s_have_starting_set = false;
cpu_set_t s_starting_set;

std::vector<pid_t> processThreadIds()
{
    std::vector<pid_t> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return ids;
    while (const dirent* entry = ::readdir(tasks))
    {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (id > 0 && end != nullptr && *end == '\0')
            ids.push_back(static_cast<pid_t>(id));
    }
    ::closedir(tasks);
    return ids;
}

// A thread started while a pass runs may inherit the old set from a thread
// not yet changed; the next pass finds it. Threads that end meanwhile are
// skipped.
bool applyToEveryThread(const cpu_set_t& set)
{
    constexpr int max_passes = 16;
    for (int pass = 0; pass < max_passes; ++pass)
    {
        bool changed = false;
        for (const pid_t id : processThreadIds())
        {
            cpu_set_t current;
            CPU_ZERO(&current);
            if (::sched_getaffinity(id, sizeof(current), &current) != 0)
                continue;
            if (CPU_EQUAL(&current, &set))
                continue;
            if (::sched_setaffinity(id, sizeof(set), &set) != 0)
            {
                if (errno == ESRCH)
                    continue;
                return false;
            }
            changed = true;
        }
        if (!changed)
            return true;
    }
    return true;
}
} // namespace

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

bool restrictCpuCores(unsigned count)
{
    std::lock_guard lock(s_affinity_mutex);
    if (!s_have_starting_set)
    {
        CPU_ZERO(&s_starting_set);
        if (::sched_getaffinity(0, sizeof(s_starting_set), &s_starting_set) != 0)
            return false;
        s_have_starting_set = true;
    }
    const unsigned available = static_cast<unsigned>(CPU_COUNT(&s_starting_set));
    const unsigned wanted = count < 1 ? 1 : (count > available ? available : count);
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET(cpu, &s_starting_set))
        {
            CPU_SET(cpu, &set);
            ++taken;
        }
    return applyToEveryThread(set);
}
} // namespace Orlisk::Lib::Threading
