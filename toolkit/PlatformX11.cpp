#include "toolkit/PlatformX11.h"

#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qorNIX::ui::platform::x11
{
namespace
{
bool hasProperty (Display* display, Window window, Atom property)
{
    int count = 0;
    Atom* properties = XListProperties (display, window, &count);
    bool found = false;
    for (int i = 0; i < count && ! found; ++i)
        found = properties[i] == property;
    if (properties != nullptr)
        XFree (properties);
    return found;
}

// A connection of our own for the few calls here: keys are passed on at the pace a person
// types, and the framework's connection is not ours to use.
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* const display;
};
} // namespace

bool sendKeyToHostWindow (unsigned long ownWindow, unsigned long keySym, unsigned int modifierMask)
{
    Connection x;
    if (x.display == nullptr || ownWindow == 0)
        return false;

    // The window manager marks the windows it manages with WM_STATE: the host's window is the
    // nearest such ancestor. A window marked itself is top-level, with no host around it.
    const Atom managed = XInternAtom (x.display, "WM_STATE", False);
    if (hasProperty (x.display, (Window) ownWindow, managed))
        return false;

    Window window = (Window) ownWindow, target = 0, root = 0, parent = 0;
    for (;;)
    {
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (x.display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);

        if (parent == 0 || parent == root)
            break;

        window = parent;
        if (hasProperty (x.display, window, managed))
        {
            target = window;
            break;
        }
    }

    // Without a window manager, the top-level ancestor; our own window at the top means no host.
    if (target == 0)
        target = window;
    if (target == (Window) ownWindow)
        return false;

    const KeyCode keyCode = XKeysymToKeycode (x.display, (KeySym) keySym);
    if (keyCode == 0)
        return false;

    XKeyEvent event {};
    event.display = x.display;
    event.window = target;
    event.root = root;
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = keyCode;
    event.state = modifierMask;

    event.type = KeyPress;
    const bool sent = XSendEvent (x.display, target, True, KeyPressMask, reinterpret_cast<XEvent*> (&event)) != 0;
    event.type = KeyRelease;
    XSendEvent (x.display, target, True, KeyReleaseMask, reinterpret_cast<XEvent*> (&event));
    XFlush (x.display);
    return sent;
}
} // namespace qorNIX::ui::platform::x11

#endif
