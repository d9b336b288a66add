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

// From now on, notes for every key press the framework handles whether the keyboard made it or a
// program sent it. Does nothing until the framework has an X display (call it again once a
// window of ours is on the desktop); calling it again is harmless.
void noteWhereKeysComeFrom();

// True when the key press being handled reached this X window from the keyboard (not sent by a
// program, such as a host forwarding keys, or our own key coming back). Each press answers once.
bool isKeyPressFromKeyboard (unsigned long window);
} // namespace qorNIX::ui::platform::x11
