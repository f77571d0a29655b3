/*
 * Starts a program with posix_spawn, gathers its standard output through a non-blocking pipe and
 * reaps it. The constructor leaves either a pid with an open read end, or neither. After that the
 * owner polls isRunning, which drains the pipe and then asks waitpid whether the process has
 * ended. Pid and pipe end separately: the pid returns to -1 once the process is reaped or no
 * longer there to wait for, the pipe at its end of file or in the destructor.
 */
#include "UserInterface/Common/KvChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Logging/KvLog.h"

extern char** environ;

namespace KV::UI
{
namespace
{
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& added)
{
    std::vector<std::string> merged;
    const auto replaced = [&added](const char* entry) {
        for (const auto& item : added)
        {
            const auto name_end = item.find('=');
            // Comparing name_end + 1 characters takes in the '=': an added "LANG=C" replaces
            // "LANG=de" but leaves "LANGUAGE=de" alone.
            if (std::strncmp(entry, item.c_str(), name_end + 1) == 0)
                return true;
        }
        return false;
    };
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (!replaced(*entry))
            merged.emplace_back(*entry);
    merged.insert(merged.end(), added.begin(), added.end());
    return merged;
}

// The pointers lead into the strings themselves, so the texts must outlive the result and stay
// unchanged; the closing null marks the end of the vector for exec.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

KvChildProcess::KvChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    if (arguments.empty())
        return;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
    {
        KV_LOG(Error, General, "No pipe for the child process " << arguments[0] << ": " << std::strerror(errno));
        return;
    }
    auto argument_texts = arguments;
    auto environment_texts = mergedEnvironment(environment);
    auto argv = pointersTo(argument_texts);
    auto envp = pointersTo(environment_texts);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2 leaves the copy open across exec; both pipe ends themselves close there.
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The error number is the return value, hence strerror(spawned) below. This process closes its
    // write end either way: while it stayed open, the pipe would never report its end.
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0)
    {
        m_pid = -1;
        ::close(ends[0]);
        KV_LOG(Error, General, "The child process " << arguments[0] << " could not start: " << std::strerror(spawned));
        return;
    }
    // Non-blocking, so that readAvailable returns on an empty pipe instead of waiting for the
    // child to write.
    m_pipe = ends[0];
    ::fcntl(m_pipe, F_SETFL, ::fcntl(m_pipe, F_GETFL) | O_NONBLOCK);
}

KvChildProcess::~KvChildProcess()
{
    if (m_pid > 0)
        kill();
    closePipe();
}

void KvChildProcess::readAvailable()
{
    char buffer[4096];
    while (m_pipe >= 0)
    {
        const ssize_t count = ::read(m_pipe, buffer, sizeof buffer);
        if (count > 0)
            m_output.append(buffer, static_cast<size_t>(count));
        else if (count < 0 && errno == EINTR)
            continue;
        else
        {
            // A count of 0 is the end of the pipe. With nothing to read yet, read fails with
            // EAGAIN and the pipe stays open for the next poll.
            if (count == 0)
                closePipe();
            return;
        }
    }
}

void KvChildProcess::closePipe() noexcept
{
    if (m_pipe < 0)
        return;
    ::close(m_pipe);
    m_pipe = -1;
}

void KvChildProcess::reaped(int status)
{
    m_pid = -1;
    m_exited = true;
    // An exit with status 3 gives 3; an end by a signal, such as the one kill sends, gives -1.
    m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool KvChildProcess::isRunning()
{
    // Drained before the check: a child that has filled the pipe blocks in its write and could not
    // end until someone reads.
    readAvailable();
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    if (result == 0)
        return true;
    // Any other result means there is no such child to reap, so the pid is given up and the exit
    // code stays -1.
    if (result == m_pid)
        reaped(status);
    else
        m_pid = -1;
    // What it wrote before it ended; a descendant holding the pipe is not waited for.
    readAvailable();
    return false;
}

void KvChildProcess::kill()
{
    if (m_pid <= 0)
        return;
    // SIGKILL: a program that ignored SIGTERM would leave this wait unbounded.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    reaped(status);
}

std::string KvChildProcess::findOnPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        // For "/usr/bin:/bin" the first round takes 0 to 8 and goes on at 9; in the second, find
        // gives npos, cut to the size 13, and start 14 ends the loop.
        const size_t end = std::min(folders.find(':', start), folders.size());
        // An empty entry would mean the working folder: never searched.
        if (end > start && folders[start] == '/')
        {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat info{};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}
} // namespace KV::UI
