/*
 * Installs an empty SIGPIPE handler, but only where the current disposition, queried first, is the
 * default or ignore.
 */
#include "Platform/BrokenPipes.h"

#include <csignal>

namespace Orlisk::Lib::Platform
{
namespace
{
extern "C" void onBrokenPipe(int) {}
} // namespace

void failWritesToBrokenPipes()
{
    struct sigaction current{};
    if (::sigaction(SIGPIPE, nullptr, &current) != 0)
        return;
    // With SA_SIGINFO set the handler is held in sa_sigaction, so sa_handler alone would not
    // settle it.
    const bool has_handler = (current.sa_flags & SA_SIGINFO) != 0 ||
                             (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (has_handler)
        return;
    struct sigaction action{};
    action.sa_handler = onBrokenPipe;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}
} // namespace Orlisk::Lib::Platform
