#include "Main/KvDisplayConnectionWatch.h"

#include <X11/Xlib.h>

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
    if (previous != onConnectionLost)
        g_previous_handler = previous;
}
} // namespace KV::Main
