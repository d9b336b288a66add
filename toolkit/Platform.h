#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qorNIX::ui::platform
{
// The modifier keys and mouse buttons as they are at this moment, not as the last event saw them.
// systemKey is the Windows key on Windows, the Command key on macOS and the Super key on Linux.
struct KeyState
{
    bool ctrl = false;
    bool systemKey = false;
    bool shift = false;
    bool alt = false;
    bool leftButton = false;
    bool rightButton = false;
    bool middleButton = false;
};

// Reads the live key state: the asynchronous key state on Windows, the framework's real-time
// modifiers elsewhere. On Linux the framework knows no Super key, so systemKey comes from the
// keys the framework saw reach our own windows (never down while no window of ours exists).
// Message thread only.
KeyState readKeyState();

using KeyStateReader = std::function<KeyState()>;

// Replaces the live key state with the given reader for the life of the object (tests). Nested
// overrides restore the previous reader when they end.
class ScopedKeyStateOverride
{
public:
    explicit ScopedKeyStateOverride (KeyStateReader reader);
    ~ScopedKeyStateOverride();

    ScopedKeyStateOverride (const ScopedKeyStateOverride&) = delete;
    ScopedKeyStateOverride& operator= (const ScopedKeyStateOverride&) = delete;

private:
    KeyStateReader previous;
};

// Hands a key that nothing in the plug-in's window used on to the host's window, as if it had
// been typed there. Where a click gives the plug-in's window the system's keyboard focus (Linux
// hosts), the host would otherwise never see such keys: Space to start its transport, say. Only a
// key typed on the keyboard is passed on, never one a program sent to the window (a host that
// hands keys to the plug-in's window, or the key we passed coming back), so no key can go round.
// True when the key was passed on; always false where the host's own key handling reaches the
// plug-in (everywhere but Linux), and for a window with no host around it.
bool passKeyToHostWindow (juce::Component& pluginWindow, const juce::KeyPress& key);

// Call once the plug-in's window is on the desktop, before keys can reach it: from then on the
// window can tell typed keys from sent ones (see passKeyToHostWindow). Harmless to repeat.
void noteWhereKeysComeFrom();

// True when the address may be handed to the system browser: http or https only, and none of the
// characters a shell or the launcher would treat specially (quotes, $, backslash, back-quote,
// white space, control characters).
bool isSafeWebAddress (const juce::String& address);

// The file:// address of a local page: every byte of the path other than letters, digits, "-",
// ".", "_", "~" and the separators is percent-encoded, so folders with spaces or shell characters
// in their names still give an address that openWebPage accepts. Empty for a relative path.
juce::String makeLocalPageAddress (const juce::File& page);

// True for an address that makeLocalPageAddress gives for an existing .html or .htm file.
// Nothing else local is opened: the system launcher hands a file to whatever program is
// registered for its type, and for a script or a desktop entry that can mean running it.
bool isOpenableLocalPage (const juce::String& address);

// Opens the address in the user's default browser without blocking the message thread. Refuses
// (returns false) an address that neither isSafeWebAddress nor isOpenableLocalPage accepts, and
// reports whether the launch could be started.
bool openWebPage (const juce::String& address);

using WebPageLauncher = std::function<bool (const juce::URL&)>;

// Sends openWebPage's launches to the given function for the life of the object (tests), so no
// browser starts and a test can see what was asked.
class ScopedWebPageLauncher
{
public:
    explicit ScopedWebPageLauncher (WebPageLauncher launcher);
    ~ScopedWebPageLauncher();

    ScopedWebPageLauncher (const ScopedWebPageLauncher&) = delete;
    ScopedWebPageLauncher& operator= (const ScopedWebPageLauncher&) = delete;

private:
    WebPageLauncher previous;
};
} // namespace qorNIX::ui::platform
