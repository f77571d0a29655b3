#pragma once

#include <functional>
#include <memory>

namespace KV::UI
{
// One call on the message thread a while from now, owned by the object that
// asks for it: destroying this object drops the pending call with everything
// it holds, so nothing runs (or stays behind until exit) after its owner has
// gone. A new call replaces a pending one. Message thread only.
class KvDelayedCall
{
public:
    KvDelayedCall();
    ~KvDelayedCall();

    KvDelayedCall(const KvDelayedCall&) = delete;
    KvDelayedCall& operator=(const KvDelayedCall&) = delete;

    void callAfter(int delay_ms, std::function<void()> call);
    void cancel();
    bool isPending() const;

private:
    class Timer;
    std::unique_ptr<Timer> m_timer;
};
} // namespace KV::UI
