/*
 * Talks to the X server through Xlib and XTest: it injects pointer and key input, copies the root
 * window's pixels, and finds, inspects and closes top-level windows. Each operation opens a
 * connection of its own and closes it before it returns, so no display handle is kept between
 * calls. Questions about windows go through one walk over the root's viewable children, which
 * hands them to a lambda that gathers its answer in captured variables. The walk replaces Xlib's
 * process-wide error handler while it runs and puts the previous one back at its end.
 */
#include "Support/UI/KvXServer.h"

#include <algorithm>
#include <functional>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace KV::Test::XServer
{
namespace
{
// The channel value of a pixel under one mask, scaled to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    // An empty mask has no lowest set bit for the loop below to stop at, and max would be zero in
    // the division.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    // Scales by the largest value the mask can hold: for mask 0xF800 shift is 11 and max is 31, so
    // pixel 0x8000 gives 16 * 255 / 31 = 131, and a full 31 gives 255.
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255u / max);
}


// Sends fake input through XTest on a connection of its own; false when
// there is no display or no XTest.
bool sendFakeInput(const std::function<void(Display*)>& send)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension(display, &event_base, &error_base, &major, &minor) != 0;
    if (available)
    {
        send(display);
        // Waits until the server has processed the requests, so the input is injected by the time
        // the caller goes on to pump its message loop.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return available;
}

bool fakePointer(int x, int y, bool click)
{
    return sendFakeInput(
        [x, y, click](Display* display)
        {
            // The -1 stands for the screen the pointer is on. The motion has to come first: button
            // events carry no position and act where the pointer then is.
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            if (click)
            {
                XTestFakeButtonEvent(display, 1, True, CurrentTime);
                XTestFakeButtonEvent(display, 1, False, CurrentTime);
            }
        });
}
} // namespace

RootImage captureRoot()
{
    // Negative sizes reach to the screen's edge, so this takes the whole root window.
    return captureRootArea(0, 0, -1, -1);
}

RootImage captureRootArea(int x, int y, int width, int height)
{
    RootImage result;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return result;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // Only the part on the screen: X refuses an image reaching outside it.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // A negative size runs to the screen's edge. Otherwise the part outside is cut off, not
    // shifted in: x = -10 with width 50 gives left 0 and right 40, so the result is 40 wide and
    // its first column is screen column 0.
    const int right = width < 0 ? attributes.width : std::min(x + width, attributes.width);
    const int bottom = height < 0 ? attributes.height : std::min(y + height, attributes.height);
    // An area wholly outside the screen has right <= left or bottom <= top. No image is requested
    // then, and the result stays as constructed, just as it does without a display.
    XImage* image = right > left && bottom > top
                        ? XGetImage(display, root, left, top, static_cast<unsigned>(right - left),
                                    static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap)
                        : nullptr;
    if (image != nullptr)
    {
        result.width = right - left;
        result.height = bottom - top;
        result.pixels.resize(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height));
        // The usual 24-bit screen is copied row by row through plain pointers:
        // tests poll the screen while they wait for a paint, and anything
        // slower per pixel (two million of them) dominates a window test
        // under the sanitizers.
        const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                           image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
        std::uint32_t* target = result.pixels.data();
        for (int row = 0; row < result.height; ++row)
        {
            if (plain)
            {
                // Rows lie bytes_per_line apart, which padding can make more than four bytes a
                // pixel, so the start of each row is computed afresh.
                const auto* line = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
                for (const std::uint32_t* end = line + result.width; line != end; ++line)
                    *target++ = 0xFF000000u | *line;
                continue;
            }
            for (int column = 0; column < result.width; ++column)
            {
                // XGetPixel copes with other depths and byte orders. The channels are then packed
                // as in the plain case: opaque alpha on top, then red, green and blue.
                const unsigned long pixel = XGetPixel(image, column, row);
                *target++ = 0xFF000000u | (channel(pixel, image->red_mask) << 16) |
                            (channel(pixel, image->green_mask) << 8) | channel(pixel, image->blue_mask);
            }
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

bool fakeButton(bool down)
{
    return sendFakeInput([down](Display* display) { XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime); });
}

// Presses the keys in the given order and releases them in reverse, so a modifier named first is
// held around the rest: Control_L, t becomes Control down, t down, t up, Control up. A key code
// names a key, not a character, so a Shift that a symbol needs has to be in the list.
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
        // One name without a key on the current layout cancels the whole combination: nothing is
        // sent, rather than a part of it.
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

namespace
{
// Other programs' windows may go between the listing and a question about
// one of them. The error that brings is no failure, but Xlib's own handler
// ends the process: while the walk runs, errors are ignored (the question's
// answer stays empty).
class IgnoredXErrors
{
public:
    // Xlib has one handler for the whole process, so errors on other connections, the framework's
    // included, are ignored too while this object lives.
    IgnoredXErrors() : m_previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoredXErrors() { XSetErrorHandler(m_previous); }
    // A copy would put the handler back a second time, perhaps over one set since.
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    XErrorHandler m_previous;
};

// Calls visit(display, window) for every viewable top-level window (a child of
// the root) of the display; false when there is no display.
template <class Visit>
bool forEachViewableTopLevelWindow(const char* display_name, Visit visit)
{
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr)
        return false;
    // Destroyed on return, after the connection is closed, so errors from the visits and from
    // closing still meet the ignoring handler.
    const IgnoredXErrors ignored;
    Window root_return = 0, parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count) != 0)
    {
        // The list is a snapshot and the walk has no early stop: a visitor that wants just one
        // match has to remember that it has it.
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            // A window gone since the listing fails this question and is skipped.
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                visit(display, children[i], attributes);
        }
        if (children != nullptr)
            XFree(children);
    }
    // Every reply and error is in before the handler goes back.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

std::string titleOf(Display* display, Window window)
{
    // JUCE stores the title as UTF8_STRING, which XFetchName refuses.
    XTextProperty name{};
    if (XGetWMName(display, window, &name) == 0 || name.value == nullptr)
        return {};
    std::string title;
    // Only in format 8 does nitems count bytes; other formats leave the title empty. The bytes are
    // taken unconverted, so a title to compare with must be in the encoding the window stored.
    if (name.format == 8)
        title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return title;
}

bool hasTitle(Display* display, Window window, const std::string& title)
{
    // titleOf also answers empty for an untitled or vanished window, so an empty title must match
    // nothing.
    return !title.empty() && titleOf(display, window) == title;
}

// Whether the window's _NET_WM_STATE holds the atom of that name.
bool hasWindowState(Display* display, Window window, const char* state_name)
{
    // True asks for existing atoms only: a name the server does not know cannot be in a window's
    // state.
    const Atom state = XInternAtom(display, state_name, True);
    const Atom property = XInternAtom(display, "_NET_WM_STATE", True);
    if (state == None || property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 states. A window without the property still answers Success, but with type
    // None and no items, which the check below turns into false.
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) != Success)
        return false;
    bool found = false;
    if (data != nullptr && type == XA_ATOM && format == 32)
    {
        // Xlib hands out format 32 items as an array of long, even where long has 64 bits, so they
        // are read as Atom and not as 32-bit integers.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, state) != atoms + count;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

// Asks the window to close, as a window manager's close button does.
bool requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Without an event mask the event goes to the client that created the window. True says only
    // that the request was sent: that program decides whether and when the window closes.
    return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}
} // namespace

bool hasViewableTopLevelWindow(const char* display_name, int min_width)
{
    bool found = false;
    forEachViewableTopLevelWindow(display_name, [&](Display*, Window, const XWindowAttributes& attributes)
                                  { found = found || attributes.width >= min_width; });
    return found;
}

WindowArea viewableWindowArea(const std::string& title)
{
    WindowArea area;
    forEachViewableTopLevelWindow(nullptr,
                                  [&](Display* display, Window window, const XWindowAttributes& attributes)
                                  {
                                      // An X window is at least one pixel wide, so width 0 means
                                      // none found yet. Of several windows with the title, the
                                      // lowest in the stack is kept.
                                      if (area.width == 0 && hasTitle(display, window, title))
                                          area = {attributes.x, attributes.y, attributes.width, attributes.height};
                                  });
    return area;
}

bool hasViewableWindowNamed(const std::string& title)
{
    return viewableWindowArea(title).width > 0;
}

// Makes the server know the atom, so that lookups which accept existing atoms only, as in
// hasWindowState, can find it afterwards.
bool prepareStateAboveAtom()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool made = XInternAtom(display, "_NET_WM_STATE_ABOVE", False) != None;
    XSync(display, False);
    XCloseDisplay(display);
    return made;
}

std::vector<StackedWindow> stackedWindowsNamed(const std::vector<std::string>& titles)
{
    std::vector<StackedWindow> stack;
    // The tree lists the root's children from the bottom of the stack up.
    forEachViewableTopLevelWindow(nullptr,
                                  [&](Display* display, Window window, const XWindowAttributes&)
                                  {
                                      const std::string title = titleOf(display, window);
                                      // Two windows of one title give two entries.
                                      if (std::find(titles.begin(), titles.end(), title) != titles.end())
                                          stack.push_back({title, hasWindowState(display, window,
                                                                                 "_NET_WM_STATE_ABOVE")});
                                  });
    // Moves the windows kept above to the top end and leaves the order within both groups alone: A
    // (kept above), B, C becomes B, C, A.
    std::stable_partition(stack.begin(), stack.end(), [](const StackedWindow& window) { return !window.kept_above; });
    return stack;
}

namespace
{
// Whether a key pressed now goes to a viewable top-level window the choice
// accepts: the input focus is in it, or the focus follows the pointer (no
// window holds it) and the pointer is over it.
template <class Choose>
bool keyboardGoesTo(Choose choose)
{
    bool goes = false;
    forEachViewableTopLevelWindow(
        nullptr,
        [&](Display* display, Window window, const XWindowAttributes& attributes)
        {
            if (goes || !choose(display, window, attributes))
                return;
            const Window root = DefaultRootWindow(display);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == PointerRoot || focus == root)
            {
                Window root_return = 0, child = 0;
                int root_x = 0, root_y = 0, x = 0, y = 0;
                unsigned int mask = 0;
                // The child is the root's own child under the pointer, so it compares directly
                // with the top-level window even when the pointer is over something nested in it.
                goes = XQueryPointer(display, root, &root_return, &child, &root_x, &root_y, &x, &y, &mask) != 0 &&
                       child == window;
                return;
            }
            // The focus may lie on a child of the top-level window.
            while (focus != 0 && focus != root && focus != window)
            {
                // Climbs one parent a round until it meets the window or the root. Reaching the
                // root means the focus is in another top-level window; a window that vanished
                // meanwhile ends the climb without a match.
                Window root_return = 0, parent = 0;
                Window* children = nullptr;
                unsigned int count = 0;
                if (XQueryTree(display, focus, &root_return, &parent, &children, &count) == 0)
                    break;
                if (children != nullptr)
                    XFree(children);
                focus = parent;
            }
            // With no focus at all (0) the climb is skipped and no window matches.
            goes = focus == window;
        });
    return goes;
}
} // namespace

bool keyboardGoesToWindowNamed(const std::string& title)
{
    return keyboardGoesTo([&](Display* display, Window window, const XWindowAttributes&)
                          { return hasTitle(display, window, title); });
}

bool keyboardGoesToTopLevelWindow(int min_width)
{
    return keyboardGoesTo([&](Display*, Window, const XWindowAttributes& attributes)
                          { return attributes.width >= min_width; });
}

bool requestCloseOfTopLevelWindows(int min_width)
{
    bool sent = false;
    forEachViewableTopLevelWindow(nullptr,
                                  [&](Display* display, Window window, const XWindowAttributes& attributes)
                                  {
                                      // The request stands left of the || so that it runs for each
                                      // window wide enough; the other way round, the first success
                                      // would keep later windows from being asked.
                                      if (attributes.width >= min_width)
                                          sent = requestClose(display, window) || sent;
                                  });
    return sent;
}

// Asks each viewable window of that title, not just the first. The XSync that ends the walk gets
// the requests to the server before the connection closes.
bool requestCloseOfWindowNamed(const std::string& title)
{
    bool sent = false;
    forEachViewableTopLevelWindow(nullptr,
                                  [&](Display* display, Window window, const XWindowAttributes&)
                                  {
                                      if (hasTitle(display, window, title))
                                          sent = requestClose(display, window) || sent;
                                  });
    return sent;
}
} // namespace KV::Test::XServer
