#include "KvWebViewPipes.h"
#include "KvWebViewCalls.h"
// The routing is for the framework's module: here the calls are the system's.
#undef pipe
#undef poll
#undef execv
#undef read

#include <sys/eventfd.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstddef>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace KV
{
struct KvWebViewPipes::Reader
{
    int reply = -1;
    int wake_reader = -1;
    int wake_writer = -1;
    // Held across the reader's reads of its replies, so that a reply read is
    // counted before the message thread silences the pipe and asks.
    std::mutex mutex;
    std::condition_variable ended_changed;
    // From a read of a reply until the reader is back at the top of its loop.
    bool handing_over = false;
    bool ended = false;
};
} // namespace KV

namespace
{
using Reader = KV::KvWebViewPipes::Reader;

struct PipeRecording
{
    bool active = false;
    std::vector<int> readers;
    std::vector<int> writers;
};

thread_local PipeRecording pipe_recording;

// The readers of the views that live; few, and looked up at every turn of
// their loops, so a plain list.
struct Registry
{
    std::mutex mutex;
    std::vector<std::shared_ptr<Reader>> readers;
    std::atomic<std::size_t> count{0};
};

// Never destroyed: the reader of a view left at exit still reads through it.
Registry& registry()
{
    static auto* const instance = new Registry;
    return *instance;
}

std::shared_ptr<Reader> findReader(int fd, bool& wake)
{
    auto& known = registry();
    if (known.count.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard lock(known.mutex);
    for (const auto& reader : known.readers)
        if (reader->reply == fd || reader->wake_reader == fd)
        {
            wake = reader->wake_reader == fd;
            return reader;
        }
    return nullptr;
}
} // namespace

extern "C" int kv_web_view_pipe(int* fds) noexcept
{
    const int result = ::pipe(fds);
    if (result == 0 && pipe_recording.active)
    {
        try
        {
            pipe_recording.readers.push_back(fds[0]);
            pipe_recording.writers.push_back(fds[1]);
        }
        catch (...)
        {
            // Unrecorded, the view is only taken down as the framework does it.
            pipe_recording.active = false;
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

extern "C" ssize_t kv_web_view_read(int fd, void* buffer, size_t size) noexcept
{
    bool wake = false;
    const auto reader = findReader(fd, wake);
    if (reader == nullptr)
        return ::read(fd, buffer, size);
    std::unique_lock lock(reader->mutex);
    const ssize_t result = ::read(fd, buffer, size);
    if (!wake)
    {
        if (result > 0)
            reader->handing_over = true;
        return result;
    }
    const int error = errno;
    reader->handing_over = false;
    if (result == 1)
    {
        reader->ended = true;
        reader->ended_changed.notify_all();
    }
    errno = error;
    return result;
}

namespace KV
{
KvWebViewPipes::KvWebViewPipes() = default;
KvWebViewPipes::KvWebViewPipes(KvWebViewPipes&&) noexcept = default;
KvWebViewPipes& KvWebViewPipes::operator=(KvWebViewPipes&&) noexcept = default;

KvWebViewPipes::~KvWebViewPipes()
{
    if (m_reader == nullptr)
        return;
    auto& known = registry();
    std::lock_guard lock(known.mutex);
    std::erase(known.readers, m_reader);
    known.count.store(known.readers.size(), std::memory_order_release);
}

void KvWebViewPipes::startRecording() noexcept
{
    pipe_recording.active = true;
    pipe_recording.readers.clear();
    pipe_recording.writers.clear();
}

KvWebViewPipes KvWebViewPipes::takeRecorded() noexcept
{
    KvWebViewPipes pipes;
    // The framework makes the reply pipe first, then the command pipe, then
    // the pipe that wakes its reader thread, whose loop then reads at once.
    if (pipe_recording.active && pipe_recording.readers.size() >= 3 && pipe_recording.writers.size() >= 3)
    {
        try
        {
            auto reader = std::make_shared<Reader>();
            reader->reply = pipe_recording.readers[0];
            reader->wake_reader = pipe_recording.readers[2];
            reader->wake_writer = pipe_recording.writers[2];
            auto& known = registry();
            std::lock_guard lock(known.mutex);
            known.readers.push_back(reader);
            known.count.store(known.readers.size(), std::memory_order_release);
            pipes.m_reader = std::move(reader);
        }
        catch (...)
        {
            // Unrecorded, the view is only taken down as the framework does it.
        }
    }
    pipe_recording.active = false;
    pipe_recording.readers.clear();
    pipe_recording.writers.clear();
    return pipes;
}

bool KvWebViewPipes::endReader() noexcept
{
    if (m_reader == nullptr)
        return false;
    std::lock_guard lock(m_reader->mutex);
    // The framework keeps the reply reader's number open for as long as the
    // program runs, so it is never another owner's descriptor here.
    const int silent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (silent >= 0)
    {
        ::dup3(silent, m_reader->reply, O_CLOEXEC);
        ::close(silent);
    }
    const char byte = 0;
    while (::write(m_reader->wake_writer, &byte, 1) < 0 && errno == EINTR)
    {
    }
    return m_reader->handing_over;
}

bool KvWebViewPipes::waitForReaderEnd(std::chrono::milliseconds bound) const noexcept
{
    if (m_reader == nullptr)
        return true;
    std::unique_lock lock(m_reader->mutex);
    return m_reader->ended_changed.wait_for(lock, bound, [this] { return m_reader->ended; });
}
} // namespace KV
