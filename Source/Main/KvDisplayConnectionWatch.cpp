/*
 * Puts a one-shot function in front of Xlib's I/O error handler. Installing stores the function
 * and remembers the handler it displaced; a break runs the function, then passes on to that
 * handler. The connection test shares none of this state.
 */
#include "Main/KvDisplayConnectionWatch.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include <utility>

namespace KV::Main
{
namespace
{
XIOErrorHandler g_previous_handler = nullptr;

std::function<void()>& connectionLostFunction()
{
    static std::function<void()> function;
    return function;
}

int onConnectionLost(Display* display)
{
    // Taken out first: a break found again while it runs goes straight on.
    auto function = std::exchange(connectionLostFunction(), nullptr);
    if (function)
        function();
    return g_previous_handler != nullptr ? g_previous_handler(display) : 0;
}
} // namespace

void KvDisplayConnectionWatch::install(std::function<void()> on_connection_lost)
{
    connectionLostFunction() = std::move(on_connection_lost);
    const XIOErrorHandler previous = XSetIOErrorHandler(onConnectionLost);
    // A repeated install gets this handler back as the previous one; saving it would make
    // onConnectionLost call itself without end.
    if (previous != onConnectionLost)
        g_previous_handler = previous;
}

bool KvDisplayConnectionWatch::canConnect()
{
    if (Display* display = XOpenDisplay(nullptr); display != nullptr)
    {
        XCloseDisplay(display);
        return true;
    }
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "Kelvane cannot open the X display \"%s\": no X server answers there, or it refuses this user.\n",
                 name != nullptr ? name : "");
    return false;
}
} // namespace KV::Main
