/*
 * Interns a fixed list of atom names over an X connection of its own, which it keeps for the life
 * of the process.
 */
#include "Main/KvWindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdlib>

namespace KV::Main
{
void prepareWindowManagerAtoms()
{
    if (std::getenv("DISPLAY") == nullptr)
        return;
    // The connection stays open: a virtual server resets, forgetting the atoms,
    // when its last client disconnects.
    static Display* display = XOpenDisplay(nullptr);
    // The static keeps a failed open as well, so later calls do not try again.
    if (display == nullptr)
        return;
    static constexpr std::array names{
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
        "_MOTIF_WM_HINTS"};
    // False for only_if_exists creates a missing atom; one that exists is left as it is.
    for (const char* name : names)
        XInternAtom(display, name, False);
    XSync(display, False);
}
} // namespace KV::Main
