#include "toolkit/Platform.h"
#include "toolkit/PlatformX11.h"

#include <utility>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#endif

namespace qorNIX::ui::platform
{
namespace
{
#if JUCE_WINDOWS
bool isDown (int virtualKey) { return ::GetAsyncKeyState (virtualKey) < 0; }
#endif

#if JUCE_LINUX || JUCE_BSD
// The framework's modifiers on X11 know no Super key (and its Command flag is Ctrl there), but it
// tracks every key our windows receive. Special keys are named by the low byte of their keysym
// plus the framework's "extended" flag, which every special key code carries.
bool isSuperKeyDown()
{
    // Without a window no key event can have reached us, and asking X without a display would
    // dereference a null connection.
    if (juce::ComponentPeer::getNumPeers() == 0)
        return false;

    const int extended = juce::KeyPress::homeKey & ~0xff;
    constexpr int superLeft = 0xffeb, superRight = 0xffec; // XK_Super_L, XK_Super_R

    return juce::KeyPress::isKeyCurrentlyDown ((superLeft & 0xff) | extended)
        || juce::KeyPress::isKeyCurrentlyDown ((superRight & 0xff) | extended);
}
#endif

KeyState readLiveKeyState()
{
    KeyState state;
#if JUCE_WINDOWS
    state.ctrl = isDown (VK_CONTROL);
    state.systemKey = isDown (VK_LWIN) || isDown (VK_RWIN);
    state.shift = isDown (VK_SHIFT);
    state.alt = isDown (VK_MENU);
    state.leftButton = isDown (VK_LBUTTON);
    state.rightButton = isDown (VK_RBUTTON);
    state.middleButton = isDown (VK_MBUTTON);
#else
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    state.ctrl = mods.isCtrlDown();
    state.shift = mods.isShiftDown();
    state.alt = mods.isAltDown();
    state.leftButton = mods.isLeftButtonDown();
    state.rightButton = mods.isRightButtonDown();
    state.middleButton = mods.isMiddleButtonDown();
   #if JUCE_MAC
    state.systemKey = mods.isCommandDown();
   #elif JUCE_LINUX || JUCE_BSD
    state.systemKey = isSuperKeyDown();
   #endif
#endif
    return state;
}

KeyStateReader& keyStateReader()
{
    static KeyStateReader reader;
    return reader;
}

WebPageLauncher& webPageLauncher()
{
    static WebPageLauncher launcher;
    return launcher;
}

bool isSafeAddressCharacter (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    return juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar (c);
}
// Bytes a local page address carries as they are; every other byte is percent-encoded.
bool isPlainPathByte (unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

   #if JUCE_WINDOWS
    if (c == ':') // the drive letter's colon
        return true;
   #endif

    return c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
}
} // namespace

KeyState readKeyState()
{
    if (const auto& reader = keyStateReader())
        return reader();

    return readLiveKeyState();
}

ScopedKeyStateOverride::ScopedKeyStateOverride (KeyStateReader reader)
    : previous (std::exchange (keyStateReader(), std::move (reader)))
{
}

ScopedKeyStateOverride::~ScopedKeyStateOverride() { keyStateReader() = std::move (previous); }

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The X keysym of a framework key code: special keys carry the low byte of their keysym (with the
// "extended" flag for most), characters their own code, which for Latin-1 is also the keysym.
unsigned long keySymFor (const juce::KeyPress& key)
{
    const int extended = juce::KeyPress::homeKey & ~0xff;
    const int code = key.getKeyCode();

    if ((code & extended) != 0)
        return 0xff00ul | (unsigned long) (code & 0xff);

    for (const int special : { juce::KeyPress::backspaceKey, juce::KeyPress::tabKey, juce::KeyPress::returnKey,
                               juce::KeyPress::escapeKey })
        if (code == special)
            return 0xff00ul | (unsigned long) (code & 0xff);

    if (code >= 0x20 && code <= 0xff)
        return (unsigned long) code;

    return 0;
}
} // namespace
#endif

bool passKeyToHostWindow (juce::Component& pluginWindow, const juce::KeyPress& key)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = pluginWindow.getPeer();
    const auto keySym = keySymFor (key);
    if (peer == nullptr || keySym == 0)
        return false;

    const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
    if (! x11::isKeyPressFromKeyboard (window))
        return false;

    // X's modifier bits: Shift, Control, Mod1 (Alt).
    const auto mods = key.getModifiers();
    const unsigned int mask = (mods.isShiftDown() ? 1u : 0u) | (mods.isCtrlDown() ? 4u : 0u) | (mods.isAltDown() ? 8u : 0u);

    return x11::sendKeyToHostWindow (window, keySym, mask);
#else
    juce::ignoreUnused (pluginWindow, key);
    return false;
#endif
}

void noteWhereKeysComeFrom()
{
#if JUCE_LINUX || JUCE_BSD
    x11::noteWhereKeysComeFrom();
#endif
}

bool isSafeWebAddress (const juce::String& address)
{
    const auto lower = address.toLowerCase();
    const int schemeLength = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;

    if (schemeLength == 0 || address.length() == schemeLength)
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isSafeAddressCharacter (*p))
            return false;

    return true;
}

juce::String makeLocalPageAddress (const juce::File& page)
{
    auto path = page.getFullPathName();
    if (! juce::File::isAbsolutePath (path))
        return {};

   #if JUCE_WINDOWS
    path = "/" + path.replaceCharacter ('\\', '/'); // file:///C:/...
   #endif

    juce::String address ("file://");
    const auto* bytes = path.toRawUTF8();
    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (isPlainPathByte (c))
            address << (char) c;
        else
            address << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return address;
}

bool isOpenableLocalPage (const juce::String& address)
{
    if (! address.startsWith ("file:///"))
        return false;

    // Only the one spelling makeLocalPageAddress gives: no queries, fragments, "+" or odd escapes
    // that the launcher or the browser might read differently.
    auto path = juce::URL::removeEscapeChars (address.substring (7));
   #if JUCE_WINDOWS
    path = path.substring (1).replaceCharacter ('/', '\\');
   #endif
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File page (path);
    if (makeLocalPageAddress (page) != address)
        return false;

    return page.existsAsFile() && page.hasFileExtension ("html;htm");
}

bool openWebPage (const juce::String& address)
{
    const bool localPage = isOpenableLocalPage (address);
    if (! localPage && ! isSafeWebAddress (address))
        return false;

    const juce::URL url (address);

    // The framework hands the address to a shell on Linux: check what it will really pass on.
    const auto passedOn = url.toString (true);
    if (localPage ? passedOn != address : ! isSafeWebAddress (passedOn))
        return false;

    if (const auto& launcher = webPageLauncher())
        return launcher (url);

    return url.launchInDefaultBrowser();
}

ScopedWebPageLauncher::ScopedWebPageLauncher (WebPageLauncher launcher)
    : previous (std::exchange (webPageLauncher(), std::move (launcher)))
{
}

ScopedWebPageLauncher::~ScopedWebPageLauncher() { webPageLauncher() = std::move (previous); }
} // namespace qorNIX::ui::platform
