#include "KvWebViewPipes.h"
#include "KvWebViewCalls.h"
// The routing is for the framework's module: here the calls are the system's.
#undef pipe
#undef poll
#undef execv

#include <sys/eventfd.h>
#include <unistd.h>

#include <fcntl.h>

#include <vector>

namespace
{
struct PipeRecording
{
    bool active = false;
    std::vector<int> readers;
};

thread_local PipeRecording pipe_recording;
} // namespace

extern "C" int kv_web_view_pipe(int* fds) noexcept
{
    const int result = ::pipe(fds);
    if (result == 0 && pipe_recording.active)
    {
        try
        {
            pipe_recording.readers.push_back(fds[0]);
        }
        catch (...)
        {
            // Unrecorded, the view is only taken down as the framework does it.
        }
    }
    return result;
}

// The framework's reader of a web process's replies polls its pipes without
// waiting, in a loop, until one is ready: a core ran flat out for as long as
// a web view was open. It is the module's only poll, and it waits now; the
// view's own taking down wakes it through the reader's wake-up pipe.
extern "C" int kv_web_view_poll(pollfd* fds, nfds_t count, int timeout)
{
    return ::poll(fds, count, timeout == 0 ? -1 : timeout);
}

namespace KV
{
void KvWebViewPipes::startRecording() noexcept
{
    pipe_recording.active = true;
    pipe_recording.readers.clear();
}

KvWebViewPipes KvWebViewPipes::takeRecorded() noexcept
{
    KvWebViewPipes pipes;
    // The framework makes the reply pipe first, then the command pipe, then
    // the pipe that wakes its reader thread.
    if (pipe_recording.active && pipe_recording.readers.size() >= 3)
        pipes.m_reply_reader = pipe_recording.readers.front();
    pipe_recording.active = false;
    pipe_recording.readers.clear();
    return pipes;
}

void KvWebViewPipes::silenceReplies() const noexcept
{
    if (m_reply_reader < 0)
        return;
    // The framework keeps the reply reader's number open for as long as the
    // program runs, so it is never another owner's descriptor here.
    const int silent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (silent < 0)
        return;
    ::dup3(silent, m_reply_reader, O_CLOEXEC);
    ::close(silent);
}
} // namespace KV
