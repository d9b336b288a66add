// Where a key press came from: the framework reads every key press's text from the X server
// through one call, right before it hands the key to its components. Wrapping that call tells,
// for the key being handled, whether the keyboard made it or another program sent it
// (XSendEvent), as a host that forwards keys to the plug-in's window does.
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)

// The framework's X11 classes are declared only with its X headers (built without the
// precompiled header, see CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/PlatformX11.h"

#include <utility>

namespace qorNIX::ui::platform::x11
{
namespace
{
struct KeyPressSeen
{
    unsigned long window = 0;
    bool sentByAProgram = false;
    bool unanswered = false;
};

// Message thread only, as the framework's event handling is.
KeyPressSeen lastKeyPress;
juce::X11Symbols::XLookupString frameworkLookup = nullptr;

int lookUpNotingOrigin (XKeyEvent* event, const char* text, int size, KeySym* keySym, XComposeStatus* status)
{
    constexpr int keyPressType = 2; // X's KeyPress (the framework's header undefines the name)
    if (event != nullptr && event->type == keyPressType)
        lastKeyPress = { (unsigned long) event->window, event->send_event != 0, true };
    return frameworkLookup (event, text, size, keySym, status);
}
} // namespace

void noteWhereKeysComeFrom()
{
    // Only once the framework has loaded its X functions and opened its display: loading them
    // later would overwrite the wrapper.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();
    if (symbols == nullptr || symbols->xLookupString == &lookUpNotingOrigin)
        return;

    frameworkLookup = symbols->xLookupString;
    symbols->xLookupString = &lookUpNotingOrigin;
}

bool isKeyPressFromKeyboard (unsigned long window)
{
    const auto seen = std::exchange (lastKeyPress, KeyPressSeen {});
    return seen.unanswered && seen.window == window && ! seen.sentByAProgram;
}
} // namespace qorNIX::ui::platform::x11

#endif
