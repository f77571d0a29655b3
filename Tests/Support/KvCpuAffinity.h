#pragma once

#include <sched.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The processor sets and names of this process's threads as the kernel
// reports them, to check a core limit independently of the code setting it.
namespace KV::Test
{
// The processors thread id (0: the calling thread) may run on; empty when
// the thread has ended.
inline std::vector<int> cpusOfThread(pid_t id)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(id, sizeof(set), &set) != 0)
        return {};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// Every thread of the process (from /proc/self/task) with its processors.
inline std::vector<std::pair<pid_t, std::vector<int>>> cpusOfEveryThread()
{
    std::vector<std::pair<pid_t, std::vector<int>>> result;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        const pid_t id = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        std::vector<int> cpus = cpusOfThread(id);
        if (!cpus.empty())
            result.emplace_back(id, std::move(cpus));
    }
    return result;
}

// The threads of the process whose kernel name (cut to 15 bytes) is name.
inline int threadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string text;
        if (std::getline(comm, text) && text == name)
            ++count;
    }
    return count;
}
} // namespace KV::Test
