#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "Platform/BrokenPipes.h"

extern char** environ;

namespace
{
extern "C" void keptHandler(int) {}

void setDisposition(void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGPIPE, &action, nullptr), 0);
}

void (*disposition())(int)
{
    struct sigaction current{};
    ::sigaction(SIGPIPE, nullptr, &current);
    return current.sa_handler;
}

// The wait status of a shell that sends itself SIGPIPE.
int statusOfSelfSignallingShell()
{
    const char* argv[] = {"/bin/sh", "-c", "kill -PIPE $$", nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

// Whatever SIGPIPE did before (default, or ignored as a parent may hand it
// on), a write into a pipe without a reader fails and the program goes on,
// and a program started afterwards still ends on SIGPIPE.
TEST(BrokenPipesTest, AWriteFailsAndAStartedProgramKeepsTheDefaultEnd)
{
    for (auto* before : {SIG_DFL, SIG_IGN})
    {
        setDisposition(before);
        Orlisk::Lib::Platform::failWritesToBrokenPipes();
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        const char byte = 'x';
        errno = 0;
        EXPECT_EQ(::write(ends[1], &byte, 1), -1);
        EXPECT_EQ(errno, EPIPE);
        ::close(ends[1]);
        const int status = statusOfSelfSignallingShell();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << (before == SIG_IGN ? " (ignored before)" : "");
        EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    }
}

TEST(BrokenPipesTest, AHandlerInPlaceIsKept)
{
    setDisposition(keptHandler);
    Orlisk::Lib::Platform::failWritesToBrokenPipes();
    EXPECT_EQ(disposition(), &keptHandler);
}
} // namespace
