#pragma once

// The few X11 calls the window needs beyond the framework's, kept apart from framework code
// (X11's headers define macros such as KeyPress, None and Bool that clash with its names).
namespace qorNIX::ui::platform::x11
{
// Sends a key press and release, as if typed there, to the host's window around our own X window:
// the nearest ancestor the window manager manages (or, without one, the top-level ancestor).
// False when our window is itself a top-level window (no host around it), no display answers or
// the key has no key code on this keyboard.
bool sendKeyToHostWindow (unsigned long ownWindow, unsigned long keySym, unsigned int modifierMask);
} // namespace qorNIX::ui::platform::x11
