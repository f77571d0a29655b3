/*
 * Spawns a program with redirected streams and polls for its end without blocking in the kernel.
 * The wait status is kept once it has been collected, because the system hands it out a single
 * time; every later question is answered from the stored value.
 */
#include "Support/UI/KvChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

extern char** environ;

namespace KV::Test
{
KvChildProcess::KvChildProcess(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
    {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // File actions run in the order they were added, so the output file is already open when
        // standard error is joined to it.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // The pid is unspecified after a failed spawn, hence the reset.
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

KvChildProcess::~KvChildProcess()
{
    // A child already waited for is left alone, since its pid may belong to another process by
    // now.
    if (m_pid > 0 && !m_status)
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::optional<int> KvChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // With a time-out of 0 this makes one check and leaves.
    while (!m_status && m_pid > 0)
    {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

std::string processArguments(pid_t pid)
{
    // A stream operation: a read error (the process ended meanwhile) only
    // ends the text, where the buffer's iterator would throw it.
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string arguments;
    std::getline(file, arguments, '\n');
    return arguments;
}
} // namespace KV::Test
