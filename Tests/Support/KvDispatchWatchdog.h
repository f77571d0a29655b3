#pragma once

#include <chrono>

namespace KV::Test
{
// JUCE's message queue on Linux hands out its messages until the queue is
// empty: while the handlers post work faster than the message thread does it
// (timers whose callbacks take longer than their interval), one dispatch call
// never returns, and no time-out checked between dispatch calls is ever read.
// A wait of the message loop holds a bound of this kind for as long as it
// runs; a wait still running a grace time after its own time-out ends the test
// program, failing, with the test's name, instead of hanging until the
// test runner's limit. Message thread only; waits may nest.
class KvDispatchWatchdog
{
public:
    static constexpr std::chrono::milliseconds default_grace{60000};
    // For the watchdog's own test.
    static void setGrace(std::chrono::milliseconds length);

    // Arms the bound: the wait ends by `timeout` from now, plus the grace.
    explicit KvDispatchWatchdog(std::chrono::milliseconds timeout);
    ~KvDispatchWatchdog();

    KvDispatchWatchdog(const KvDispatchWatchdog&) = delete;
    KvDispatchWatchdog& operator=(const KvDispatchWatchdog&) = delete;

private:
    // The enclosing wait's bound, put back at the end.
    std::chrono::steady_clock::time_point m_outer_limit;
    std::chrono::milliseconds m_outer_timeout{0};
};
} // namespace KV::Test
