#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qorNIX::ui
{
// (3 - 2t) t^2 of t clamped to 0..1: the easing of the hover fades and colour glides.
inline float smoothstep (float t) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    return (3.0f - 2.0f * t) * t * t;
}

// Keeps a right-button press on a button from acting as a left click. The framework's own
// drag handling marks the button down when the pointer moves while pressed (and taking keyboard
// focus during the press can do the same), so its release handling would click the button.
class RightPressFilter
{
public:
    // True when `e` starts a right press: the caller runs its right-press action and skips the
    // framework's press handling.
    bool pressBegins (const juce::MouseEvent& e) noexcept
    {
        rightPressed = e.mods.isRightButtonDown();
        return rightPressed;
    }

    // True when this release ends a right press (no click); the button's pressed look is undone.
    bool releaseEnds (juce::Button& button)
    {
        if (! rightPressed)
            return false;

        rightPressed = false;
        if (button.getState() == juce::Button::buttonDown)
            button.setState (button.isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        return true;
    }

private:
    bool rightPressed = false;
};
} // namespace qorNIX::ui
