#pragma once

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Test/Watchdog/KvIWatchdog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace KV::Test::Util
{
// Tells whether the message loop still delivers: once a period it posts a
// heartbeat and counts it, and counts every heartbeat the message thread
// delivers back. While enabled, a message thread that leaves `stall_heartbeats`
// of them undelivered is logged as stalled and the running tests are asked
// to stop, so that their waits end.
class KvWatchdog : public KV::Threading::KvApplicationThread, public KvIWatchdog
{
public:
    using MessageHeartbeat =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::WatchdogHeartbeat, KV::Messaging::KvMessageEmptyPayload>;

    explicit KvWatchdog(std::chrono::milliseconds period = std::chrono::seconds(1), std::uint64_t stall_heartbeats = 30);
    ~KvWatchdog() override;

    // Also wakes the loop, so the thread ends at once.
    void requestStop() override;
    void threadFunction() override;
    KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit getEntityId() const override;
    const char* getThreadName() const override { return "KvWatchdog"; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

    void onWatchdogHeartbeat(MessageHeartbeat& message);

    std::uint64_t getHeartbeatsPosted() const { return m_heartbeats_posted.load(); }
    std::uint64_t getHeartbeatsReceived() const { return m_heartbeats_received.load(); }

private:
    void checkForStall();

    std::atomic<std::uint64_t> m_heartbeats_posted{0};
    std::atomic<std::uint64_t> m_heartbeats_received{0};
    std::atomic<bool> m_enabled{true};
    const std::chrono::milliseconds m_period;
    const std::uint64_t m_stall_heartbeats;
    bool m_stall_reported = false;
    std::mutex m_wake_mutex;
    std::condition_variable m_wake;
};
} // namespace KV::Test::Util
