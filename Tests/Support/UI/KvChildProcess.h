#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace KV::Test
{
// A program started with the test's environment (its standard output goes to
// /dev/null); killed with SIGKILL if the test leaves it running.
class KvChildProcess
{
public:
    // Standard output and error go to `output` when given, else to nowhere.
    explicit KvChildProcess(const std::vector<std::string>& arguments, const std::string& output = {});
    ~KvChildProcess();

    KvChildProcess(const KvChildProcess&) = delete;
    KvChildProcess& operator=(const KvChildProcess&) = delete;

    bool started() const noexcept { return m_pid > 0; }
    pid_t pid() const noexcept { return m_pid; }

    // The wait status once the child has ended, polling until the time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // The wait status if the child has ended, without waiting.
    std::optional<int> status() { return waitForExit(std::chrono::milliseconds(0)); }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A process's arguments, each ended by a null character; empty once it has
// ended, also when it ends while they are read.
std::string processArguments(pid_t pid);
} // namespace KV::Test
