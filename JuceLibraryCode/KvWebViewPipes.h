#pragma once

// The framework's web view reads its web process's replies on a thread that
// ends only when a read fails: once that process is gone the reply pipe is at
// its end, every read returns nothing, and taking the view down waits for
// that thread for ever. The framework's module makes its pipes through
// kv_web_view_pipe (KvWebViewCalls.h), which records them here, so that
// the view's owner knows the reply reader and can silence it before the wait.
namespace KV
{
class KvWebViewPipes
{
public:
    KvWebViewPipes() = default;

    // Records the pipes the framework makes on this thread until
    // takeRecorded(): call it right before constructing a web view.
    static void startRecording() noexcept;
    // The pipes recorded since startRecording(); recording stops. A view
    // whose web engine is missing made none.
    static KvWebViewPipes takeRecorded() noexcept;

    // Replaces the view's reply reader with a descriptor that never has data
    // and never ends: the framework's reader then waits as it does for a
    // quiet web process, and ends when the view is taken down. Only right
    // before the view is destroyed: the view hears nothing afterwards.
    void silenceReplies() const noexcept;

private:
    int m_reply_reader = -1;
};
} // namespace KV
