#pragma once

// What the real-window host tests need of the X server: the display check, a bounded message
// loop, the X window tree under a host window, and input sent through the server as a user's
// mouse and keyboard would send it (so it reaches whichever window the server chooses).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dravmok::hosting
{
/** True when an X display answers. Also installs an X error handler that ignores errors:
    without a window manager the server refuses some window-manager requests, and the default
    handler would end the program (the handler is process-wide, so it covers the loaded
    plug-in's own connection too). */
bool realDisplayAvailable();

/** Runs the message loop for about the given time. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** The deepest X window under a desktop window, following the largest child at each level: in a
    host window that shows a plug-in, the plug-in's own window. */
struct NativeWindow
{
    unsigned long id = 0;            // the X window
    int depth = 0;                   // 0: the peer's own window
    juce::Rectangle<int> bounds;     // relative to its X parent
};
NativeWindow innermostWindow (const juce::ComponentPeer&);

/** True once the window shows anything but black (the host fills the area black until the
    plug-in has drawn its window). */
bool isDrawn (unsigned long window);

/** A sum over the pixels of an area of a window, to see that something was drawn there; -1 when
    the area cannot be read. */
juce::int64 pixelChecksum (unsigned long window, juce::Rectangle<int> area);

/** The X window that has the keyboard input focus. */
unsigned long focusedWindow();

/** The number of windows directly under the X root window. */
int countTopLevelWindows();

/** Moves the pointer to a screen position and clicks the left button there. With a window given
    in focusFirst, each press first moves the input focus to that window, as a click-to-focus
    window manager does with the top-level window a user clicks into (the plug-in's window then
    loses the focus to its ancestor and takes it back while handling the press). */
bool clickAt (juce::Point<int> screenPosition, unsigned long focusFirst = 0);

/** Presses and releases a key; the server delivers it to the window with the X input focus.
    keySym is an X keysym (for example 0x62 for "b"). */
bool typeKey (unsigned long keySym);

/** Types a key as a person does: down, held for 30 ms, up; `presses` times, a press starting
    every `msBetweenPresses` (40 ms is the pace of a key's auto-repeat). With a window given in
    focusFirst, the X input focus moves there first. The server delivers the key to the window
    with the X input focus, as from the keyboard. */
bool typeKeyAsAPerson (unsigned long keySym, int presses = 1, int msBetweenPresses = 40, unsigned long focusFirst = 0);

/** Sends a key press and release to a window with XSendEvent, as a host that hands keys on to a
    plug-in's window does: the server marks them as sent by a program. */
bool sendKeyToWindow (unsigned long window, unsigned long keySym);

/** Types the characters one key at a time (digits, letters and '.' only). */
bool typeText (const char* text);
} // namespace dravmok::hosting
