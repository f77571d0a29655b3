// The framework's X declarations come with its GUI module only on request:
// this source is compiled on its own, apart from the shared header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "UserInterface/Common/KvQueuedDisplayEvents.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

#include <atomic>

#include <sys/socket.h>
#include <unistd.h>

namespace KV::UI
{
namespace
{
struct State
{
    ::Display* display = nullptr;
    int (*previous_after_function)(::Display*) = nullptr;
    // [0] is written, [1] is what the message loop watches. Kept open for
    // the process: a request on another thread may still be waking.
    int wake[2] = {-1, -1};
    std::atomic<bool> woken{false};
};

State g_state;
std::atomic<bool> g_installed{false};

void wake()
{
    if (g_state.woken.exchange(true))
        return;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(g_state.wake[0], &byte, 1);
}

// Xlib calls this after every request, once it has let go of the display,
// on whatever thread made it: the moment a reply may have brought events
// along into its queue.
int afterRequest(::Display* display)
{
    if (XEventsQueued(display, QueuedAlready) > 0)
        wake();
    return g_state.previous_after_function != nullptr ? g_state.previous_after_function(display) : 0;
}

// Runs in the message loop's round after the wake. Once the framework's
// loop is to stop, the wake is left in place: a loop that handled the
// quit deep inside a call notices it only in a round that ran a callback,
// and the framework may run this callback again from a stale list of an
// outer round, which would otherwise take the wake away.
void onWake(int fd)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || !messages->hasStopMessageBeenSent())
    {
        g_state.woken = false;
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0)
        {
        }
    }
    auto* display = g_state.display;
    if (display == nullptr)
        return;
    bool queued = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = XEventsQueued(display, QueuedAlready) > 0;
    }
    if (queued)
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [display] { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(XConnectionNumber(display)); },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
}
} // namespace

void KvQueuedDisplayEvents::install()
{
    if (g_installed.load())
        return;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;
    if (g_state.wake[0] < 0 && ::socketpair(AF_LOCAL, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_state.wake) != 0)
        return;
    g_state.display = display;
    juce::LinuxEventLoop::registerFdCallback(g_state.wake[1], onWake);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        g_state.previous_after_function = XSetAfterFunction(display, afterRequest);
    }
    g_installed = true;
    // What an earlier round trip left queued.
    wake();
}

void KvQueuedDisplayEvents::uninstall()
{
    if (!g_installed.exchange(false))
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSetAfterFunction(g_state.display, g_state.previous_after_function);
    }
    juce::LinuxEventLoop::unregisterFdCallback(g_state.wake[1]);
    g_state.display = nullptr;
    g_state.previous_after_function = nullptr;
}

void KvQueuedDisplayEvents::wakeMessageLoop()
{
    if (g_installed.load())
        wake();
}
} // namespace KV::UI
