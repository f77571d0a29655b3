#include "Main/KvWebProcessChild.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace KV::Main
{
namespace
{
extern "C" void endWebProcess(int)
{
    ::_exit(1);
}

// Ends the process once the command pipe has no writer left: the framework's
// reading would spin on the end of the file from then on.
void watchCommandPipe(int fd)
{
    pollfd watched{fd, 0, 0};
    for (;;)
    {
        const int ready = ::poll(&watched, 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            ::_exit(0);
    }
}
} // namespace

bool KvWebProcessChild::isWebProcess(int argc, const char* const* argv)
{
    return argc >= 2 && std::string_view(argv[1]) == "--juce-gtkwebkitfork-child";
}

void KvWebProcessChild::prepare(int argc, const char* const* argv)
{
    // Every signal that would end the process ends it normally (GTK aborts
    // once the window it was embedded in is gone; a terminal's Ctrl+C reaches
    // the whole process group).
    for (const int signal_number :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGTRAP, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal_number, endWebProcess);
    // A parent that dies while another process still holds the pipe.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The framework passes the command pipe's reading end first.
    if (argc >= 3)
        std::thread(watchCommandPipe, std::atoi(argv[2])).detach();
}
} // namespace KV::Main
