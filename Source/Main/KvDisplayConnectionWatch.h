#pragma once

#include <functional>

namespace KV::Main
{
// Xlib ends the process with exit() as soon as the connection to the X server
// breaks (the server quit, or went down with the session). The watch calls
// the given function first, on the thread that found the break, so that the
// running system can still be taken down in order; then the framework's own
// handler and Xlib's exit follow. The function runs at most once.
class KvDisplayConnectionWatch
{
public:
    // Installed after the framework has opened the display, so that its
    // handler is the one chained to.
    static void install(std::function<void()> on_connection_lost);
    // Opens a connection of its own and closes it again. False, with the
    // reason on standard error, when no X server answers at the display
    // named or it refuses this user: no window could open then.
    static bool canConnect();
};
} // namespace KV::Main
