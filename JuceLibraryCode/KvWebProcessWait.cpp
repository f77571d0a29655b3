#include "KvWebProcessWait.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// What a web process gets to end on the SIGTERM it was sent, then on SIGKILL.
constexpr auto term_grace = 2s;
constexpr auto kill_grace = 2s;
constexpr auto poll_step = 10ms;

// An exit status the framework's loop takes as the end of the process.
constexpr int exitedWith(int code)
{
    return (code & 0xff) << 8;
}

pid_t waitOnce(pid_t pid, int* status, int options)
{
    int raw = 0;
    pid_t result = 0;
    do
        result = ::waitpid(pid, &raw, options);
    while (result < 0 && errno == EINTR);
    if (result < 0 && errno == ECHILD && pid > 0)
    {
        // Already reaped: the process is gone.
        raw = exitedWith(0);
        result = pid;
    }
    else if (result > 0 && WIFSIGNALED(raw))
        raw = exitedWith(128 + WTERMSIG(raw));
    if (result != 0 && status != nullptr)
        *status = raw;
    return result;
}

// Polls until the process has ended or the time is up; 0 on the time-out.
pid_t waitUntil(pid_t pid, int* status, std::chrono::steady_clock::duration limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        const pid_t result = waitOnce(pid, status, WNOHANG);
        if (result != 0 || std::chrono::steady_clock::now() >= deadline)
            return result;
        std::this_thread::sleep_for(poll_step);
    }
}

void reapLater(pid_t pid) noexcept
{
    try
    {
        std::thread(
            [pid]
            {
                ::pthread_setname_np(::pthread_self(), "web reaper");
                int raw = 0;
                while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the process stays unreaped, as before.
    }
}
} // namespace

extern "C" pid_t kv_wait_for_web_process(pid_t pid, int* status, int options)
{
    if ((options & WNOHANG) != 0 || pid <= 0)
        return waitOnce(pid, status, options);
    if (const pid_t result = waitUntil(pid, status, term_grace); result != 0)
        return result;
    ::kill(pid, SIGKILL);
    if (const pid_t result = waitUntil(pid, status, kill_grace); result != 0)
        return result;
    // Not even SIGKILL ended it yet (a process stuck in the kernel, or one a
    // crowded machine is slow to take down): the window does not wait for it
    // any longer, and a thread of its own reaps it once it has ended, so that
    // it does not stay behind as a zombie.
    reapLater(pid);
    if (status != nullptr)
        *status = exitedWith(128 + SIGKILL);
    return pid;
}
