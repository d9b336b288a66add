/*
 * Animates a text button's colours toward the pair its toggle and hover/pressed state call for. On
 * each tick it checks that state, and when the wanted pair differs from the current target it
 * glides from the colours on screen to the new ones over 250 ms with smoothstep easing.
 * stateColours is the one place that picks among the four normal and four hover colours; the
 * constructor, setColours and updateColourTarget all pick through it. The from, current and target
 * colour pairs are the state these share. setColours jumps straight to the new colours, while
 * setHoverColours and state changes glide.
 */
#include "toolkit/AnimatedTextButton.h"

#include "toolkit/UiClock.h"

namespace
{
// Every glide lasts this long, even a retarget that starts close to the new colours, because
// updateColourTarget restarts the clock.
constexpr float glideMs = 250.0f;
} // namespace

AnimatedDravMOKTextButton::AnimatedDravMOKTextButton (const juce::String& name) : juce::TextButton (name)
{
    // From, current and target all start equal to the initial state's colours, so the first tick
    // finds no change and starts no glide.
    stateColours (targetBackground, targetText);
    currentBackground = fromBackground = targetBackground;
    currentText = fromText = targetText;
    // Stays subscribed until the destructor, and onTick runs even when nothing glides, because
    // polling on each tick is how state changes are noticed.
    QorUiTicker::getInstance().addClient (this);
}

AnimatedDravMOKTextButton::~AnimatedDravMOKTextButton()
{
    QorUiTicker::getInstance().removeClient (this);
}

bool AnimatedDravMOKTextButton::isHoveredOrPressed() const
{
    // isMouseOver(true) also counts the mouse over a child, and buttonDown keeps the pressed
    // colours while a held press has left the button.
    return isMouseOver (true) || getState() == juce::Button::buttonDown;
}

void AnimatedDravMOKTextButton::stateColours (juce::Colour& background, juce::Colour& text) const
{
    // Hover or press wins over the plain colours whatever the toggle state, so four cases pick
    // from eight colours.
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

    // The target is copied into current and gliding is cleared, so a running glide is dropped and
    // the next paint shows the new colours; updateColourTarget resets from before any later glide.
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
    // Unlike setColours, this goes through updateColourTarget, so a hover colour that changes the
    // current target glides in from what is on screen.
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

    // With the target unchanged, a glide in progress keeps running and its start time is not
    // reset.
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
    // A right press runs only the callback and never reaches the framework's press handling, so it
    // cannot click or toggle the button.
    if (rightPress.pressBegins (e))
    {
        if (onRightMouseDown)
            onRightMouseDown (e);
        return;
    }

    juce::Button::mouseDown (e);
}

void AnimatedDravMOKTextButton::mouseUp (const juce::MouseEvent& e)
{
    // Only a release that did not end a right press goes on to the framework, which may click.
    if (! rightPress.releaseEnds (*this))
        juce::Button::mouseUp (e);
}

void AnimatedDravMOKTextButton::onTick()
{
    // The state is polled on each tick, so a glide starts within one tick of any hover, press or
    // toggle change, however it happened.
    updateColourTarget();

    if (! gliding)
        return;

    const auto elapsed = (float) (qorNIX::ui::UiClock::nowMs() - glideStartMs);
    // Example: 125 ms after the start, t is 0.5 and smoothstep gives 0.5, so the colours are
    // halfway; from 250 ms on, t stays 1.
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / glideMs);
    const auto s = qorNIX::ui::smoothstep (t);
    currentBackground = fromBackground.interpolatedWith (targetBackground, s);
    currentText = fromText.interpolatedWith (targetText, s);

    // Current is snapped exactly to target so the blend's rounding cannot leave it a shade off.
    if (t >= 1.0f)
    {
        currentBackground = targetBackground;
        currentText = targetText;
        gliding = false;
    }

    repaint();
}
