#pragma once

namespace KV::UI
{
// Has the framework handle the X events that Xlib already holds. The
// framework reads its display connection only when data arrive on it; the
// events Xlib reads along with a reply the message thread waited for (a
// focus, pointer or window query, a sync) are then held in Xlib's queue
// until more data come, which on a quiet display is never: a click went
// unhandled, a window unrepainted, a quit unended. Once installed, every
// such moment makes the message loop run the framework's display handling
// at once.
class KvQueuedDisplayEvents
{
public:
    KvQueuedDisplayEvents() = delete;

    // On the message thread, once the framework runs; does nothing without
    // a display, or when installed already.
    static void install();
    // Before the framework closes its display.
    static void uninstall();
    // Has the message loop do one more round, from any thread. After the
    // framework's stop it keeps it doing rounds: a loop whose quit was taken
    // from deep inside its stack notices it only in a round of its own.
    static void wakeMessageLoop();
};
} // namespace KV::UI
