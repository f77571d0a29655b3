#include "Support/UI/KvXServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace KV::Test::XServer
{
namespace
{
// The channel value of a pixel under one mask, scaled to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255u / max);
}


bool fakePointer(int x, int y, bool click)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension(display, &event_base, &error_base, &major, &minor) != 0;
    if (available)
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        if (click)
        {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
        XSync(display, False);
    }
    XCloseDisplay(display);
    return available;
}
} // namespace

bool wakeWindowOwner(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = None; // no meaning: the owner drops it
    event.xclient.format = 32;
    // An empty mask sends it to the client that created the window.
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

RootImage captureRoot()
{
    RootImage result;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return result;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        result.width = attributes.width;
        result.height = attributes.height;
        result.pixels.reserve(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height));
        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                result.pixels.push_back(0xFF000000u | (channel(pixel, image->red_mask) << 16) |
                                        (channel(pixel, image->green_mask) << 8) | channel(pixel, image->blue_mask));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}


bool fakeClick(int x, int y)
{
    return fakePointer(x, y, true);
}

bool fakeMotion(int x, int y)
{
    return fakePointer(x, y, false);
}
bool fakeKeys(const std::vector<const char*>& key_names)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    bool sent = XTestQueryExtension(display, &event_base, &error_base, &major, &minor) != 0;
    std::vector<KeyCode> codes;
    for (const char* name : key_names)
    {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
        sent = sent && code != 0;
        codes.push_back(code);
    }
    if (sent)
    {
        for (const KeyCode code : codes)
            XTestFakeKeyEvent(display, code, True, CurrentTime);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            XTestFakeKeyEvent(display, *code, False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return sent;
}

bool hasViewableTopLevelWindow(const char* display_name, int min_width)
{
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr)
        return false;
    Window root_return = 0, parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0)
                found = attributes.map_state == IsViewable && attributes.width >= min_width;
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

bool requestCloseOfTopLevelWindows(int min_width)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root_return = 0, parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
                attributes.width < min_width)
                continue;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(delete_window);
            event.xclient.data.l[1] = CurrentTime;
            sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0 || sent;
        }
        if (children != nullptr)
            XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}
} // namespace KV::Test::XServer
