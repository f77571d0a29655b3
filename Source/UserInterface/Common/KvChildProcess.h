#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace KV::UI
{
// A program started with an argument vector (no shell), its standard output
// read through a pipe and its standard input from /dev/null. Every descriptor
// is opened close-on-exec and closed once, so another thread's files are never
// touched and no other child inherits the pipe. The process is ended and
// reaped with this object at the latest.
class KvChildProcess
{
public:
    // `arguments[0]` is the program's path; `environment` holds "NAME=value"
    // entries added to (or replacing those of) this process's environment.
    explicit KvChildProcess(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment = {});
    ~KvChildProcess();
    KvChildProcess(const KvChildProcess&) = delete;
    KvChildProcess& operator=(const KvChildProcess&) = delete;

    bool started() const noexcept { return m_pid > 0 || m_exited; }
    // Collects what the process wrote so far; false once it has ended (its
    // output then read to the end) or when it never started.
    bool isRunning();
    // Ends the process (SIGKILL) and reaps it.
    void kill();
    const std::string& output() const noexcept { return m_output; }
    // The exit status; -1 when it did not end normally or never started.
    int exitCode() const noexcept { return m_exit_code; }

    // The executable file `name` in a folder of PATH; empty when there is none.
    static std::string findOnPath(const std::string& name);

private:
    void readAvailable();
    void closePipe() noexcept;
    void reaped(int status);

    pid_t m_pid = -1;
    int m_pipe = -1;
    bool m_exited = false;
    int m_exit_code = -1;
    std::string m_output;
};
} // namespace KV::UI
