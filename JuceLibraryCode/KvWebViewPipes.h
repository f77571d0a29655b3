#pragma once

#include <chrono>
#include <memory>

// The framework's web view reads its web process's replies on a thread that
// ends only when a read fails: once that process is gone the reply pipe is at
// its end, every read returns nothing, and taking the view down waits for
// that thread for ever. The framework's module makes its pipes through
// kv_web_view_pipe (KvWebViewCalls.h), which records them here, so that
// the view's owner knows the reply reader and can silence it before the wait.
//
// That thread also hands each reply to the message thread and waits, with no
// limit, until the message thread has handled it, and the view's destructor
// waits, with no limit, for that thread: destroyed while a reply waited, the
// view never was. The thread's loop ends when it reads a byte from its wake
// pipe; its reads go through kv_web_view_read, which tells whether it may be
// handing a reply over and when it has taken that byte.
namespace KV
{
class KvWebViewPipes
{
public:
    KvWebViewPipes();
    ~KvWebViewPipes();
    KvWebViewPipes(KvWebViewPipes&&) noexcept;
    KvWebViewPipes& operator=(KvWebViewPipes&&) noexcept;

    // Records the pipes the framework makes on this thread until
    // takeRecorded(): call it right before constructing a web view.
    static void startRecording() noexcept;
    // The pipes recorded since startRecording(); recording stops. A view
    // whose web engine is missing made none.
    static KvWebViewPipes takeRecorded() noexcept;

    // Replaces the view's reply reader with a descriptor that never has data
    // and never ends, then wakes the reader with the byte that ends its loop;
    // the view hears nothing afterwards. Once per view, on the message
    // thread, and only while the reader runs. Returns whether the reader may
    // be handing a reply over: it then ends only once the message thread has
    // handled that reply.
    bool endReader() noexcept;
    // After endReader(): waits at most `bound` for the reader to take the
    // byte; true once it has, after which waiting for it ends at once.
    bool waitForReaderEnd(std::chrono::milliseconds bound) const noexcept;

    struct Reader;

private:
    std::shared_ptr<Reader> m_reader;
};
} // namespace KV
