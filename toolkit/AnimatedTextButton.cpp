#include "toolkit/AnimatedTextButton.h"

#include "toolkit/UiClock.h"

namespace
{
constexpr float glideMs = 250.0f;

float smoothstep (float t) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    return (3.0f - 2.0f * t) * t * t;
}
} // namespace

AnimatedDravMOKTextButton::AnimatedDravMOKTextButton (const juce::String& name) : juce::TextButton (name)
{
    stateColours (targetBackground, targetText);
    currentBackground = fromBackground = targetBackground;
    currentText = fromText = targetText;
    QorUiTicker::getInstance().addClient (this);
}

AnimatedDravMOKTextButton::~AnimatedDravMOKTextButton()
{
    QorUiTicker::getInstance().removeClient (this);
}

bool AnimatedDravMOKTextButton::isHoveredOrPressed() const
{
    return isMouseOver (true) || getState() == juce::Button::buttonDown;
}

void AnimatedDravMOKTextButton::stateColours (juce::Colour& background, juce::Colour& text) const
{
    const bool on = getToggleState();
    if (isHoveredOrPressed())
    {
        background = on ? hoverOnBackground : hoverOffBackground;
        text = on ? hoverOnText : hoverOffText;
    }
    else
    {
        background = on ? onBackground : offBackground;
        text = on ? onText : offText;
    }
}

void AnimatedDravMOKTextButton::setColours (juce::Colour newOnText, juce::Colour newOnBackground, juce::Colour newOffText,
                                            juce::Colour newOffBackground)
{
    onText = newOnText;
    onBackground = newOnBackground;
    offText = newOffText;
    offBackground = newOffBackground;

    stateColours (targetBackground, targetText);
    currentBackground = targetBackground;
    currentText = targetText;
    gliding = false;
    repaint();
}

void AnimatedDravMOKTextButton::setHoverColours (juce::Colour newHoverOnText, juce::Colour newHoverOnBackground,
                                                 juce::Colour newHoverOffText, juce::Colour newHoverOffBackground)
{
    hoverOnText = newHoverOnText;
    hoverOnBackground = newHoverOnBackground;
    hoverOffText = newHoverOffText;
    hoverOffBackground = newHoverOffBackground;
    updateColourTarget();
    repaint();
}

void AnimatedDravMOKTextButton::setTextHeight (float height)
{
    textHeight = height;
    repaint();
}

void AnimatedDravMOKTextButton::updateColourTarget()
{
    juce::Colour background, text;
    stateColours (background, text);

    if (background == targetBackground && text == targetText)
        return;

    // A change during a glide starts again from what is on screen now.
    fromBackground = currentBackground;
    fromText = currentText;
    targetBackground = background;
    targetText = text;
    glideStartMs = qorNIX::ui::UiClock::nowMs();
    gliding = true;
}

void AnimatedDravMOKTextButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        rightPressed = true;
        if (onRightMouseDown)
            onRightMouseDown (e);
        return;
    }

    rightPressed = false;
    juce::Button::mouseDown (e);
}

// A right press that moves before release must not turn into a left click: the framework's
// drag handling would mark the button down and its release would then click it.
void AnimatedDravMOKTextButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightPressed)
        juce::Button::mouseDrag (e);
}

void AnimatedDravMOKTextButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightPressed)
    {
        // No click; only undo the pressed look that taking keyboard focus during the press
        // may have left behind.
        rightPressed = false;
        if (getState() == juce::Button::buttonDown)
            setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        return;
    }

    juce::Button::mouseUp (e);
}

void AnimatedDravMOKTextButton::onTick()
{
    updateColourTarget();

    if (! gliding)
        return;

    const auto elapsed = (float) (qorNIX::ui::UiClock::nowMs() - glideStartMs);
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / glideMs);
    const auto s = smoothstep (t);
    currentBackground = fromBackground.interpolatedWith (targetBackground, s);
    currentText = fromText.interpolatedWith (targetText, s);

    if (t >= 1.0f)
    {
        currentBackground = targetBackground;
        currentText = targetText;
        gliding = false;
    }

    repaint();
}
