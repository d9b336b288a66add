/*
 * Implements a slider that shows its value as text on demand and lets a new value be typed in.
 * With a caption label, a press fades the label from its caption to the value, holds it and fades
 * back, stepped by a 16 ms timer through the labelPhase states. Without one, the value is drawn on
 * the slider itself, held 2.5 s after release and then faded. A double click opens an entry,
 * either an InlineInputCapsule floating over the caption label or an InlineEditLabel inside the
 * slider; both parse the text through getValueFromText and set the value synchronously. The
 * editing flag stops the display timers while an entry is open, and dismissInlineEditors tears
 * both kinds down.
 */
#include "toolkit/InteractiveSlider.h"

#include "core/SafeText.h"
#include "toolkit/Fonts.h"
#include "toolkit/UiClock.h"

#include <cmath>
#include <string>

namespace
{
using qorNIX::ui::UiClock;

// Caption-less display: the value stays this long after release, then fades over fadeMs.
constexpr juce::uint32 captionlessHoldMs = 2500;
constexpr juce::uint32 captionlessFadeMs = 500;
// This tick gives about 30 redraws a second for the caption-less fade; phaseTickMs drives the
// caption phases and the capsule's fades at about 60.
constexpr int captionlessFadeTickMs = 33;
constexpr int phaseTickMs = 16;

// std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway (double x) { return std::round (x); }

// Returns the elapsed fraction of a phase, clamped to 0..1; the unsigned subtraction stays right
// across a wrap of the millisecond clock. For example, 50 ms into a 200 ms fade gives 0.25, and a
// zero or negative duration completes at once.
float progress (juce::uint32 now, juce::uint32 start, int durationMs)
{
    if (durationMs <= 0)
        return 1.0f;
    return juce::jlimit (0.0f, 1.0f, (float) (now - start) / (float) durationMs);
}

juce::Font makeValueFont (const juce::String& family, float height, int style)
{
    const auto lower = family.toLowerCase();

    // Family names containing "jost" or "montserrat" in any case get the embedded faces: any bold
    // style picks Montserrat Bold, and every other style picks Medium. Other families use a system
    // font.
    if (lower.contains ("jost"))
        return makeJostBlackFont (height);

    if (lower.contains ("montserrat"))
        return (style & juce::Font::bold) != 0 ? makeMontserratBoldFontNoFallback (height)
                                               : makeMontserratMediumFontNoFallback (height);

    return juce::Font (family, height, style);
}

// A minus sign in front of nothing but zeros ("-0", "-0.00") is dropped.
juce::String withoutNegativeZero (const juce::String& text)
{
    // For example "-0.00" gives "0.00". "-0.5" stays, since "5" is not among the allowed
    // characters, and a lone "-" is kept by the length check.
    if (text.startsWithChar ('-') && text.length() > 1 && text.substring (1).containsOnly ("0."))
        return text.substring (1);
    return text;
}

// -0.0 compares equal to 0.0, so a negative zero comes back as positive zero and every other value
// is returned unchanged.
double withoutNegativeZero (double x) { return x == 0.0 ? 0.0 : x; }

void paintValuePlate (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    // The corner radius is at most 6 px and never more than half the height, so a short plate
    // becomes a pill.
    g.fillRoundedRectangle (area, juce::jmin (6.0f, area.getHeight() * 0.5f));
}

// The whole text must be one finite decimal number: optional sign, digits with at most one
// point, an optional exponent. Anything else (units, "inf", hex, a second number, a value out
// of the double range) is refused.
bool parseStrictDecimal (const juce::String& text, double& result)
{
    // Only the end is trimmed, since the caller has already trimmed both ends. "1.5e3" and ".5"
    // pass the scan; "." and "1e" do not.
    const auto s = text.trimEnd().toStdString();
    const auto n = s.size();
    size_t i = 0;

    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;

    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    if (i < n && s[i] == '.')
    {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    }
    // digits counts both sides of the point, so "5." and ".5" are accepted but a bare sign or
    // point is not.
    if (digits == 0)
        return false;

    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') { ++i; ++exponentDigits; }
        if (exponentDigits == 0)
            return false;
    }
    // Any character left over, such as a unit or a second number, refuses the whole text.
    if (i != n)
        return false;

    // The scanned text goes to readLocaleFreeDecimal for conversion, and its result is returned.
    return dravmok::readLocaleFreeDecimal (s, result);
}
} // namespace

//==============================================================================
void returnKeyboardFocusToWindow (juce::Component& entryOrOwner)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Acts only when focus is on the entry, inside it, or nowhere; if the user has already moved
    // focus to some other component, it is left there.
    if (focused != nullptr && focused != &entryOrOwner && ! entryOrOwner.isParentOf (focused))
        return;

    // Never take the system focus from another application or the host.
    auto* peer = entryOrOwner.getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return;

    // Hands focus to the nearest ancestor that accepts it, so keys reach the window again; if none
    // does, focus stays where it is.
    for (auto* p = entryOrOwner.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (p->getWantsKeyboardFocus())
        {
            p->grabKeyboardFocus();
            return;
        }
    }
}

//==============================================================================
InlineInputCapsule::InlineInputCapsule() = default;

InlineInputCapsule::~InlineInputCapsule()
{
    stopTimer();
    // The desktop keeps a plain pointer to every global listener: a capsule deleted while still
    // registered would be called on the next mouse event anywhere in the host.
    stopListeningToDesktop();
}

void InlineInputCapsule::stopListeningToDesktop()
{
    // The flag lets this run twice, from close and again from the destructor, while removing the
    // listener only once.
    if (listeningToDesktop)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        listeningToDesktop = false;
    }
}

void InlineInputCapsule::show (juce::Component& parent, juce::Rectangle<int> labelBounds, juce::Colour textColour,
                               const juce::Font& font, juce::Rectangle<int> limits)
{
    // Listening to the whole desktop lets a click anywhere outside the capsule commit the entry
    // (see mouseDown).
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    listeningToDesktop = true;

    // Wide enough for six characters of the font at their widest (digits and "%") beside the
    // editor's indents and caret, so a typed "150.5%" shows whole instead of scrolling out at
    // the left; never narrower than the 64 px the caption fonts need.
    float widest = 0.0f;
    for (auto c : juce::String ("0123456789%"))
        widest = juce::jmax (widest, font.getStringWidthFloat (juce::String::charToString (c)));
    // For example, with the widest glyph 10 px and a left indent of 4, textWidth is 60 + 8 + 2 =
    // 70. The capsule is then 86 px wide, because the editor is inset 8 px on each side.
    const int textWidth = (int) std::ceil (6.0f * widest) + 2 * editor.getLeftIndent() + 2;
    const int width = juce::jmax (64, textWidth + 16);

    parent.addAndMakeVisible (this);
    // The 32 px capsule is centred on the label; non-empty limits then pull it back inside them,
    // for example for a label at the window's edge.
    juce::Rectangle<int> bounds (labelBounds.getX() + labelBounds.getWidth() / 2 - width / 2,
                                 labelBounds.getY() + labelBounds.getHeight() / 2 - 16, width, 32);
    setBounds (limits.isEmpty() ? bounds : bounds.constrainedWithin (limits));

    // The editor is one line of text plus 2 px, centred vertically in the capsule, with its top
    // clamped to 0 when the capsule is shorter.
    const int editorHeight = (int) roundHalfAway (font.getHeight()) + 2;
    addAndMakeVisible (editor);
    editor.setBounds (8, juce::jmax ((getHeight() - editorHeight) / 2, 0), juce::jmax (getWidth() - 16, 0), editorHeight);
    editor.setOpaque (false);
    editor.setJustification (juce::Justification::centred);
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setScrollbarsShown (false);
    editor.setFont (font);
    editor.applyFontToAllText (font);
    // Every chrome colour is transparent so only the plate drawn by paint shows behind the text;
    // selected text keeps the text colour.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId })
        editor.setColour (id, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::CaretComponent::caretColourId, textColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    // Entry starts empty rather than with the current value, so typing replaces the value
    // outright.
    editor.setText ({}, false);
    editor.setCaretVisible (true);

    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { cancel(); };
    // Losing focus commits as Return does; the closing guard in close keeps a focus loss caused by
    // that commit from committing again.
    editor.onFocusLost = [this] { commit(); };

    // The capsule starts at whatever alpha the caller set (the slider sets 0), and the timer
    // raises it over fadeInMs.
    state = fadingIn;
    phaseStartMs = UiClock::nowMs();
    startTimer (phaseTickMs);
    toFront (true);
    editor.grabKeyboardFocus();
    // The keeper is made after the editor has focus and is reset in close before focus goes back
    // to the window.
    focusKeeper = std::make_unique<EntryFocusKeeper> (editor);
}

void InlineInputCapsule::paint (juce::Graphics& g)
{
    // Nothing is drawn unless a plate colour was set. The plate is inset 3 px top and bottom, so
    // it is 26 px tall in a 32 px capsule.
    if (! plateColour.isTransparent())
        paintValuePlate (g, getLocalBounds().toFloat().reduced (1.0f, 3.0f), plateColour);
}

void InlineInputCapsule::commit() { close (true); }
void InlineInputCapsule::cancel() { close (false); }

void InlineInputCapsule::close (bool committing)
{
    // A second close, such as Return followed by a focus loss, or a click outside while closing,
    // is ignored.
    if (state == closing)
        return;

    stopListeningToDesktop();
    // Closing before the callback runs: a focus change it causes must not commit twice.
    state = closing;
    phaseStartMs = UiClock::nowMs();
    focusKeeper.reset();
    returnKeyboardFocusToWindow (*this);

    // Running the callback can lead to this capsule being deleted, so the fade-out timer is
    // started only if it still exists.
    juce::Component::SafePointer<InlineInputCapsule> alive (this);
    if (committing)
    {
        // The callback is copied before the call, so it stays intact even if the call clears or
        // replaces onCommit.
        if (auto callback = onCommit)
            callback (editor.getText().trim());
    }
    else if (auto callback = onCancel)
    {
        callback();
    }

    if (alive != nullptr)
        startTimer (phaseTickMs);
}

void InlineInputCapsule::mouseDown (const juce::MouseEvent& event)
{
    if (state == closing)
        return;

    // Only clicks outside the capsule's screen area commit; clicks inside reach the editor as
    // usual.
    if (! getScreenBounds().contains (event.getScreenPosition()))
        commit();
}

void InlineInputCapsule::timerCallback()
{
    const auto now = UiClock::nowMs();

    if (state == fadingIn)
    {
        // Alpha follows the elapsed fraction: halfway through fadeInMs the capsule is at 0.5, and
        // at 1 the state becomes open and the timer stops.
        const auto t = progress (now, phaseStartMs, fadeInMs);
        setAlpha (t);
        if (t >= 1.0f)
        {
            state = open;
            stopTimer();
        }
    }
    else if (state == closing)
    {
        const auto t = progress (now, phaseStartMs, fadeOutMs);
        setAlpha (1.0f - t);
        if (t >= 1.0f)
        {
            stopTimer();
            // onClosed runs before the deletion, so the owner can clear its pointer while the
            // capsule still exists; no member may be touched after delete.
            if (auto closed = onClosed)
                closed();
            delete this;
        }
    }
    else
    {
        // In the open state no animation is pending, so a stray tick only stops the timer.
        stopTimer();
    }
}

//==============================================================================
InteractiveSlider::InlineEditLabel::InlineEditLabel (juce::Colour colour, float height, const juce::String& family, int style)
    : juce::Label ({}, {}), textColour (colour), fontHeight (height), fontFamily (family), fontStyle (style)
{
}

juce::TextEditor* InteractiveSlider::InlineEditLabel::createEditorComponent()
{
    // The label takes ownership of the returned editor. The caret starts hidden and is switched on
    // in openInlineEditLabel once the editor is placed.
    auto* ed = new InlineConfirmTextEditor();
    ed->setOpaque (false);
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId })
        ed->setColour (id, juce::Colours::transparentBlack);
    ed->setColour (juce::TextEditor::textColourId, textColour);
    ed->setColour (juce::CaretComponent::caretColourId, textColour);
    ed->setColour (juce::TextEditor::highlightedTextColourId, textColour);
    ed->setJustification (juce::Justification::centred);
    const auto font = makeValueFont (fontFamily, fontHeight, fontStyle);
    ed->setFont (font);
    ed->applyFontToAllText (font);
    // There is no select-all on focus because the entry starts empty, and the zero border leaves
    // the whole label height for text that a top indent centres later.
    ed->setSelectAllWhenFocused (false);
    ed->setScrollbarsShown (false);
    ed->setBorder ({ 0, 0, 0, 0 });
    ed->setCaretVisible (false);
    return ed;
}

// Confirming hides the label's editor, which deletes this editor: that must not happen inside
// its own key handler, so the confirm runs from a posted message (nothing once the editor is
// gone), as the framework's own Return handling does.
void InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor::returnPressed()
{
    // Without a confirm callback, Return behaves as in a plain TextEditor.
    if (onConfirm == nullptr)
    {
        juce::TextEditor::returnPressed();
        return;
    }

    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<InlineConfirmTextEditor> (this)]
    {
        if (editor != nullptr)
            if (auto confirm = editor->onConfirm)
                confirm();
    });
}

//==============================================================================
InteractiveSlider::InteractiveSlider()
{
    // The built-in text box is off; the value is drawn by paint or shown in the caption label
    // instead.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

InteractiveSlider::~InteractiveSlider()
{
    // Entries are torn down first, while the slider is still whole, since their callbacks point
    // back into it; any display timer stops after that.
    dismissInlineEditors();
    stopTimer();
}

void InteractiveSlider::setValueLabel (juce::Label* label)
{
    captionLabel = label;
    // The label's current text becomes the caption only when none is set yet, so a later label
    // keeps the first caption.
    if (label != nullptr && captionText.isEmpty())
        captionText = label->getText();
}

void InteractiveSlider::setWholeNumberDisplay()
{
    // decimals 0 makes both formatting and parsing round to whole numbers.
    wholeNumbers = true;
    decimals = 0;
}

void InteractiveSlider::setTextFromValueFunction (std::function<juce::String (double)> function)
{
    // The function also goes to juce::Slider's own textFromValueFunction; getTextFromValue
    // consults the copy in textFromValue.
    textFromValue = function;
    textFromValueFunction = std::move (function);
}

void InteractiveSlider::setValueFromTextFunction (std::function<double (const juce::String&)> function)
{
    valueFromText = function;
    valueFromTextFunction = std::move (function);
}

void InteractiveSlider::setFastLabelFades()
{
    // Shortens the caption-out and value-in fades to 50 ms, so on a press the value appears almost
    // at once.
    captionFadeOutMs = 50;
    valueFadeInMs = 50;
}

void InteractiveSlider::setOnMouseDown (std::function<void (const juce::MouseEvent&)> function) { onMouseDown = std::move (function); }
void InteractiveSlider::setOnMouseUp (std::function<void()> function) { onMouseUp = std::move (function); }

//==============================================================================
InteractiveSlider::FilterKind InteractiveSlider::getFilterKind() const
{
    // The kind comes from the "filterParam" component property; any other or missing value means
    // no filter.
    const auto kind = getProperties()["filterParam"].toString();
    if (kind == "hpf" || kind == "inputHpf")
        return FilterKind::highPass;
    if (kind == "lpf" || kind == "inputLpf")
        return FilterKind::lowPass;
    return FilterKind::none;
}

juce::String InteractiveSlider::getTextFromValue (double v)
{
    const auto filter = getFilterKind();
    // After rounding, a high-pass below 10 Hz and a low-pass above 20000 Hz read "OFF": 9.4 rounds
    // to 9 and shows OFF, while 9.6 rounds to 10 and shows a number. This check comes before any
    // custom text function.
    if (filter == FilterKind::highPass && roundHalfAway (v) < 10.0)
        return "OFF";
    if (filter == FilterKind::lowPass && roundHalfAway (v) > 20000.0)
        return "OFF";

    if (textFromValue != nullptr)
        return textFromValue (v);

    // NaN and infinities are printed directly, because they cannot be rounded into a 64-bit
    // integer.
    if (! std::isfinite (v))
        return juce::String (v);

    if (percentDisplay)
    {
        const auto lo = getMinimum();
        const auto hi = juce::jmax (getMaximum(), lo);
        // A range within ±1, with a tiny tolerance for float error, is a fraction shown times 100,
        // so 0.257 in 0..1 shows "26%". Wider ranges show the clamped value itself, so 150 in
        // 0..200 shows "150%".
        const double scale = (hi <= 1.000000001 && lo >= -1.000000001) ? 100.0 : 1.0;
        return juce::String ((juce::int64) roundHalfAway (scale * juce::jlimit (lo, hi, v))) + "%";
    }

    if (wholeNumbers || decimals <= 0)
        return withoutNegativeZero (juce::String ((juce::int64) roundHalfAway (v)));

    // The value prints with fixed decimals, for example 1.5 with 2 decimals gives "1.50", and a
    // "-0.00" loses its sign.
    return withoutNegativeZero (juce::String (v, decimals));
}

double InteractiveSlider::getValueFromText (const juce::String& text)
{
    // Any unusable entry gives back the current value, so bad input leaves the slider where it
    // was.
    const double current = getValue();
    const double lo = getMinimum();
    const double hi = juce::jmax (getMaximum(), lo);
    const auto clampToRange = [lo, hi] (double x) { return juce::jlimit (lo, hi, x); };

    auto s = text.trim();
    if (s.isEmpty())
        return current;

    // A trailing "%" is accepted only with percent display; anywhere else it makes the strict
    // parse fail.
    if (percentDisplay && s.endsWithChar ('%'))
        s = s.dropLastCharacters (1).trim();

    const auto filter = getFilterKind();
    // "off" in any case maps to each filter's OFF end, 0 for high-pass and 20001 for low-pass,
    // both still clamped to the range. On other sliders the text falls through and fails parsing.
    if (s.equalsIgnoreCase ("off"))
    {
        if (filter == FilterKind::highPass)
            return clampToRange (0.0);
        if (filter == FilterKind::lowPass)
            return clampToRange (20001.0);
    }

    if (valueFromText != nullptr)
    {
        // A custom parser gets the text after the % and OFF handling; a non-finite result keeps
        // the current value.
        const auto parsed = valueFromText (s);
        return std::isfinite (parsed) ? clampToRange (parsed) : current;
    }

    // Filter frequencies may carry their unit and a kilo: "200 Hz", "200hz", "1k", "1.5 kHz".
    double multiplier = 1.0;
    if (filter != FilterKind::none)
    {
        // For example, "1.5 kHz" loses "hz" to become "1.5 k", then loses the "k" and the space,
        // which leaves "1.5" with a multiplier of 1000, so 1500.
        if (s.endsWithIgnoreCase ("hz"))
            s = s.dropLastCharacters (2).trimEnd();
        if (s.endsWithChar ('k') || s.endsWithChar ('K'))
        {
            s = s.dropLastCharacters (1).trimEnd();
            multiplier = 1000.0;
        }
    }

    double number = 0.0;
    if (! parseStrictDecimal (s, number))
        return current;
    number *= multiplier;

    // Filter frequencies are whole hertz; the "OFF" ends are judged on the rounded number, as the
    // text is, so a typed 9.6 (shown as "10") gives 10 and not "OFF".
    if (filter == FilterKind::highPass)
    {
        const auto hz = roundHalfAway (number);
        // Typing 5 rounds below 10 and sets 0, which is OFF; 25000 is capped at 20000, since a
        // high-pass has no upper OFF.
        return withoutNegativeZero (clampToRange (hz < 10.0 ? 0.0 : juce::jmin (hz, 20000.0)));
    }
    if (filter == FilterKind::lowPass)
    {
        const auto hz = roundHalfAway (number);
        // Anything above 20000 becomes 20001, which is OFF, and anything below 10 is raised to 10.
        return withoutNegativeZero (clampToRange (hz > 20000.0 ? 20001.0 : juce::jmax (hz, 10.0)));
    }

    if (percentDisplay)
    {
        const double scale = (hi <= 1.000000001 && lo >= -1.000000001) ? 100.0 : 1.0;
        // Typing "50" on a 0..1 range gives 0.5. The typed number is first rounded to a whole
        // percent, so "33.4" gives 0.33.
        return withoutNegativeZero (clampToRange (roundHalfAway (number) / scale));
    }

    // Rounds to the display precision: with 2 decimals, 1.2345 becomes round(123.45) / 100 = 1.23.
    // If number * factor overflows to infinity, the unrounded number is used.
    const double factor = std::pow (10.0, wholeNumbers ? 0 : decimals);
    const double rounded = roundHalfAway (number * factor) / factor;
    return withoutNegativeZero (clampToRange (std::isfinite (rounded) ? rounded : number));
}

//==============================================================================
juce::Font InteractiveSlider::getValueFont() const
{
    return makeValueFont (valueFontFamily, valueFontHeight, valueFontStyle);
}

juce::Rectangle<int> InteractiveSlider::getValueArea() const
{
    // The value area is a full-width band of the font height plus 6 px, rounded and centred
    // vertically; a 14 px font gives 20 px.
    const int th = (int) roundHalfAway (getValueFont().getHeight() + 6.0f);
    return { 0, (getHeight() - th) / 2, getWidth(), th };
}

void InteractiveSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    // A text-box background colour, when the owner gives one, is a plate under the value and
    // under typed entry, so the text reads whatever the control's picture has beneath it.
    const bool plated = isColourSpecified (juce::Slider::textBoxBackgroundColourId);
    // The inline edit label keeps its plate even while the value text is hidden for editing.
    if (plated && inlineEditLabel != nullptr)
        paintValuePlate (g, inlineEditLabel->getBounds().toFloat(), findColour (juce::Slider::textBoxBackgroundColourId));

    if (! showValue || editing || valueAlpha <= 0.0f)
        return;

    const auto text = withoutNegativeZero (getTextFromValue (getValue()));
    const auto font = getValueFont();
    const auto area = getValueArea();

    if (plated)
    {
        // The plate hugs the text with 5 px on each side, is never wider than the area, and fades
        // with the value.
        const auto width = juce::jmin ((float) area.getWidth(), font.getStringWidthFloat (text) + 10.0f);
        paintValuePlate (g, area.toFloat().withSizeKeepingCentre (width, (float) area.getHeight()),
                         findColour (juce::Slider::textBoxBackgroundColourId).withMultipliedAlpha (valueAlpha));
    }

    const auto base = findColour (juce::Slider::textBoxTextColourId);
    // The text colour's own alpha is scaled by valueAlpha and rounded, so 255 at a valueAlpha of
    // 0.5 gives 128.
    const auto alpha = juce::jmin (255, (int) roundHalfAway (base.getAlpha() * valueAlpha));
    g.setColour (base.withAlpha ((juce::uint8) alpha));
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}

void InteractiveSlider::valueChanged()
{
    repaint();

    // While the value shows in the caption, a drag updates that text live. During editing, or
    // while the caption itself shows, the label's text stays as it is.
    if (! editing && captionLabel != nullptr && valueAlpha > 0.0f)
        captionLabel->setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

//==============================================================================
void InteractiveSlider::applyDragExtent (const juce::ModifierKeys& mods)
{
    // Index 1 is the Shift extent. The pixel count for a full sweep is scaled by dragScale and
    // kept at least 1, so an extent of 200 with a dragScale of 1.5 gives 300.
    const auto extent = dragExtentPx[mods.isShiftDown() ? 1 : 0] * dragScale;
    setMouseDragSensitivity (juce::jmax (1, (int) roundHalfAway (extent)));
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& event)
{
    if (onMouseDown != nullptr)
        onMouseDown (event);

    mouseIsDown = true;
    // Sensitivity is set before the base class handles the press, so the drag starts with the
    // right extent.
    applyDragExtent (event.mods);
    juce::Slider::mouseDown (event);
    // Any hold or fade still running from the last release is cancelled.
    stopTimer();
    valueFadeStarted = false;

    // With a caption, the label fades from caption to value; without one, the value appears at
    // full opacity straight away.
    if (captionLabel != nullptr)
        beginValueDisplay();
    else
        showValueNow();
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& event)
{
    // Every drag event re-reads Shift, so the fine extent can be switched in mid-drag.
    applyDragExtent (event.mods);

    // A disabled slider still shows its value on press but does not move.
    if (isEnabled())
        juce::Slider::mouseDrag (event);
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);
    mouseIsDown = false;

    if (onMouseUp != nullptr)
        onMouseUp();

    if (captionLabel != nullptr)
    {
        // If the phase was reset to idle during the press, the display starts again so that
        // release still shows the value.
        if (labelPhase == idle)
            beginValueDisplay();

        released = true;

        // The hold after release counts from the last release, also when a press came during it.
        if (labelPhase == valueHeld || labelPhase == valueHoldAfterRelease)
            enterPhase (valueHoldAfterRelease);

        // From here the phase timer drives the hold and the fades; if the value is still fading
        // in, released sends it on to the hold after release.
        startTimer (phaseTickMs);
    }
    else
    {
        showValueNow();
        // Without a caption, the value stays for 2.5 s and then fades.
        startCaptionlessFade();
    }
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Only one entry may be open at a time; a double click during an entry is ignored.
    if (editing || inputCapsule != nullptr)
        return;

    if (captionLabel != nullptr)
        openInputCapsule();
    else
        openInlineEditLabel();
}

//==============================================================================
void InteractiveSlider::setLabelText (const juce::String& text)
{
    if (captionLabel != nullptr)
        captionLabel->setText (text, juce::dontSendNotification);
}

void InteractiveSlider::setLabelAlpha (float alpha)
{
    if (captionLabel != nullptr)
        captionLabel->setAlpha (alpha);
}

void InteractiveSlider::enterPhase (int phase)
{
    labelPhase = phase;
    phaseStartMs = UiClock::nowMs();
}

void InteractiveSlider::beginValueDisplay()
{
    // If the value is already fully shown in its hold after release, a new press only restarts the
    // hold instead of fading the caption back in.
    if (labelPhase == valueHoldAfterRelease && captionLabel != nullptr && captionLabel->getAlpha() >= 0.99f
        && valueAlpha >= 0.99f)
    {
        phaseStartMs = UiClock::nowMs();
        return;
    }

    startLabelPhase (captionText, 1.0f, false, captionFadingOut);
}

void InteractiveSlider::startLabelPhase (const juce::String& text, float labelAlpha, bool isReleased, int phase)
{
    // An empty text leaves the label's current text in place.
    if (text.isNotEmpty())
        setLabelText (text);
    setLabelAlpha (labelAlpha);
    valueAlpha = 0.0f;
    released = isReleased;
    enterPhase (phase);
    startTimer (phaseTickMs);
}

void InteractiveSlider::showValueNow()
{
    stopTimer();
    valueFadeStarted = false;
    valueAlpha = 1.0f;
    repaint();
}

void InteractiveSlider::hideValueDisplay()
{
    // Puts the caption text back at full opacity and makes the label visible again.
    valueAlpha = 0.0f;

    if (auto* label = captionLabel.getComponent())
    {
        if (captionText.isNotEmpty())
            label->setText (captionText, juce::dontSendNotification);
        label->setAlpha (1.0f);
        label->setVisible (true);
    }

    repaint();
}

void InteractiveSlider::startCaptionlessFade()
{
    stopTimer();
    valueFadeStarted = false;
    // The hold is timed by the clock rather than by counting ticks, and the first tick comes when
    // the hold ends.
    valueHoldStartMs = UiClock::nowMs();
    startTimer ((int) captionlessHoldMs);
}

void InteractiveSlider::timerCallback()
{
    // An open entry owns the display, so any running fade stops.
    if (editing)
    {
        stopTimer();
        return;
    }

    const auto now = UiClock::nowMs();

    // Idle label phases share this clock-timed path with caption-less sliders.
    if (captionLabel == nullptr || labelPhase == idle)
    {
        // Caption-less: full opacity for the hold, then a linear fade, timed by the clock read on
        // every tick.
        if (! valueFadeStarted)
        {
            // The framework's timers may fire a little early; waiting a whole hold again would
            // keep the value up twice as long, so the next tick comes when the hold ends.
            if (const auto held = now - valueHoldStartMs; held < captionlessHoldMs)
            {
                startTimer ((int) (captionlessHoldMs - held));
                return;
            }

            valueFadeStarted = true;
            valueFadeStartMs = now;
            startTimer (captionlessFadeTickMs);
            return;
        }

        const auto elapsed = now - valueFadeStartMs;
        // Alpha falls linearly: 250 ms into the 500 ms fade it is 0.5.
        valueAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / (float) captionlessFadeMs);
        repaint();

        // The fade ends once elapsed reaches 500 ms, and the display is then reset to its caption
        // state.
        if (elapsed > captionlessFadeMs - 1)
        {
            stopTimer();
            hideValueDisplay();
        }
        return;
    }

    switch (labelPhase)
    {
        // The phases run in this order: caption fading out, value fading in, value held while
        // pressed or after release, value fading out, caption fading in, then idle.
        case captionFadingOut:
        {
            valueAlpha = 0.0f;
            const auto t = progress (now, phaseStartMs, captionFadeOutMs);
            setLabelAlpha (1.0f - t);
            if (t >= 1.0f)
            {
                // The label switches to the value text only once it is invisible, so the swap is
                // never seen.
                setLabelText (getTextFromValue (getValue()));
                setLabelAlpha (0.0f);
                enterPhase (valueFadingIn);
            }
            break;
        }
        case valueFadingIn:
        {
            const auto t = progress (now, phaseStartMs, valueFadeInMs);
            valueAlpha = t;
            setLabelAlpha (t);
            if (t >= 1.0f)
                enterPhase (released ? valueHoldAfterRelease : valueHeld);
            break;
        }
        case valueHeld:
            valueAlpha = 1.0f;
            setLabelAlpha (1.0f);
            if (released)
                enterPhase (valueHoldAfterRelease);
            break;
        case valueHoldAfterRelease:
            valueAlpha = 1.0f;
            setLabelAlpha (1.0f);
            // A press during the hold keeps restarting it, so the countdown runs only after
            // release.
            if (mouseIsDown)
                phaseStartMs = now;
            else if (now - phaseStartMs >= (juce::uint32) juce::jmax (0, valueHoldMs))
                enterPhase (valueFadingOut);
            break;
        case valueFadingOut:
        {
            const auto t = progress (now, phaseStartMs, valueFadeOutMs);
            valueAlpha = 1.0f - t;
            setLabelAlpha (1.0f - t);
            if (t >= 1.0f)
            {
                if (captionText.isNotEmpty())
                    setLabelText (captionText);
                setLabelAlpha (0.0f);
                valueAlpha = 0.0f;
                enterPhase (captionFadingIn);
            }
            break;
        }
        case captionFadingIn:
        {
            const auto t = progress (now, phaseStartMs, captionFadeInMs);
            setLabelAlpha (t);
            if (t >= 1.0f)
            {
                enterPhase (idle);
                stopTimer();
            }
            break;
        }
        default:
            stopTimer();
            break;
    }

    repaint();
}

//==============================================================================
void InteractiveSlider::openInputCapsule()
{
    auto* label = captionLabel.getComponent();
    // The capsule needs a caption label to sit over; sliders without one take the inline label
    // path instead.
    jassert (label != nullptr);

    // The display timers stop and editing is set, so timerCallback and valueChanged leave the
    // hidden label alone while the capsule is open.
    stopTimer();
    labelPhase = idle;
    released = false;
    valueAlpha = 0.0f;
    editing = true;
    label->setAlpha (0.0f);

    // The capsule is not owned here; it deletes itself after its fade-out, and inputCapsule only
    // watches it.
    auto* capsule = new InlineInputCapsule();
    capsule->setVisible (false);
    capsule->setAlpha (0.0f);
    capsule->setOpaque (false);
    capsule->setInterceptsMouseClicks (true, true);
    inputCapsule = capsule;

    // Weak references: a capsule that outlives its slider calls nothing.
    juce::Component::SafePointer<InteractiveSlider> self (this);
    capsule->onCommit = [self] (const juce::String& text)
    {
        if (self != nullptr)
            self->applyCommittedText (text);
    };
    capsule->onCancel = [self]
    {
        if (self != nullptr)
            self->cancelInputCapsule();
    };
    // Clears the slider's pointer just before the capsule deletes itself, so a later double click
    // can open a new one.
    capsule->onClosed = [self]
    {
        if (self != nullptr)
            self->inputCapsule = nullptr;
    };

    // When a text-box background colour is set on the slider, it becomes the capsule's plate.
    if (isColourSpecified (juce::Slider::textBoxBackgroundColourId))
        capsule->plateColour = findColour (juce::Slider::textBoxBackgroundColourId);

    // The capsule goes into the label's parent so it can cover the label, and it takes the label's
    // font. An unparented label puts it inside the slider.
    auto* parent = label->getParentComponent() != nullptr ? label->getParentComponent() : static_cast<juce::Component*> (this);
    capsule->show (*parent, label->getBounds(), findColour (juce::Slider::textBoxTextColourId), label->getFont(), entryLimits);
}

void InteractiveSlider::setValueFromTypedText (const juce::String& text)
{
    auto c = getValueFromText (text);
    // -0.0 == 0.0 holds, so this replaces a negative zero with positive zero.
    if (c == 0.0)
        c = 0.0; // never a negative zero
    // The value is set only on a change, so the same value sends no notification; the notification
    // is synchronous, so listeners see it before the display updates.
    if (c != getValue())
        setValue (c, juce::sendNotificationSync);
}

void InteractiveSlider::applyCommittedText (const juce::String& text)
{
    setValueFromTypedText (text);
    editing = false;

    // The new value fades in from a hidden label, and released set to true sends it to the hold
    // after release and then back to the caption.
    if (captionLabel != nullptr)
        startLabelPhase (getTextFromValue (getValue()), 0.0f, true, valueFadingIn);
}

void InteractiveSlider::cancelInputCapsule()
{
    editing = false;
    // Nothing was set, so the caption fades back in from the hidden label.
    startLabelPhase (captionText, 0.0f, false, captionFadingIn);
}

void InteractiveSlider::openInlineEditLabel()
{
    editing = true;
    hideValueDisplay();
    // The value before editing is kept so that a discarded edit can restore it.
    editStartValue = getValue();
    committed = false;

    const auto colour = findColour (juce::Slider::textBoxTextColourId);
    const auto font = getValueFont();

    auto* label = new InlineEditLabel (colour, valueFontHeight, valueFontFamily, valueFontStyle);
    addAndMakeVisible (label);
    label->setBounds (getValueArea());
    inlineEditLabel = label;

    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::textColourId, colour);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (font);
    label->setText ({}, juce::dontSendNotification);
    // The label edits on single and double click. The third argument makes losing focus discard
    // the edit, which inlineEditorHidden turns into restoring editStartValue.
    label->setEditable (true, true, true);

    juce::Component::SafePointer<InteractiveSlider> self (this);
    juce::Component::SafePointer<InlineEditLabel> safeLabel (label);

    label->showEditor();
    // Showing the editor can run focus and hide callbacks, so both the slider and the label are
    // checked before going on.
    if (safeLabel == nullptr || self == nullptr)
        return;

    if (auto* ed = label->getCurrentTextEditor())
    {
        ed->setText ({}, false);
        ed->setCaretPosition (0);
        ed->grabKeyboardFocus();
        ed->setMultiLine (false);
        ed->setCaretVisible (true);
        ed->setColour (juce::CaretComponent::caretColourId, colour);
        ed->setJustification (juce::Justification::centred);
        // The top indent centres the text vertically: a 20 px label with a 14 px font gets 3 px.
        ed->setIndents (ed->getLeftIndent(),
                        juce::jmax ((int) roundHalfAway ((label->getHeight() - font.getHeight()) / 2.0f), 0));

        inlineEditFocusKeeper = std::make_unique<EntryFocusKeeper> (*ed);

        // Return confirms through the posted call, and its captured weak pointers drop the confirm
        // if the slider or label is gone by then.
        if (auto* confirmEditor = dynamic_cast<InlineEditLabel::InlineConfirmTextEditor*> (ed))
            confirmEditor->onConfirm = [self, safeLabel]
            {
                if (self != nullptr && safeLabel != nullptr)
                    self->confirmInlineEdit (*safeLabel);
            };
    }

    // This runs for every hide, whether it comes from a confirm, Escape or a focus loss.
    label->onEditorHide = [self, safeLabel]
    {
        if (self != nullptr && safeLabel != nullptr)
            self->inlineEditorHidden (*safeLabel);
    };
}

void InteractiveSlider::confirmInlineEdit (InlineEditLabel& label)
{
    juce::Component::SafePointer<InlineEditLabel> safeLabel (&label);
    auto* ed = label.getCurrentTextEditor();

    if (ed != nullptr)
    {
        setValueFromTypedText (ed->getText().trim());
        // committed is set before hiding, so inlineEditorHidden keeps the new value instead of
        // restoring the old one.
        committed = true;
    }

    // Setting the value can notify listeners that delete the label, so it is checked again before
    // hiding.
    if (safeLabel != nullptr)
        safeLabel->hideEditor (true);
}

void InteractiveSlider::inlineEditorHidden (InlineEditLabel& label)
{
    inlineEditFocusKeeper.reset();
    returnKeyboardFocusToWindow (*this);

    // After Escape or a focus loss, the value from before the edit returns, with a notification.
    if (! committed)
        setValue (editStartValue, juce::sendNotificationSync);

    inlineEditLabel = nullptr;
    editing = false;
    // The result stays visible for the usual hold and then fades.
    showValueNow();
    startCaptionlessFade();
    deleteInlineEditLabelLater (label);
}

void InteractiveSlider::deleteInlineEditLabelLater (InlineEditLabel& label)
{
    // The label is inside its own editor-hide call here, so it goes once that has returned.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<InteractiveSlider> (this),
                                      safeLabel = juce::Component::SafePointer<InlineEditLabel> (&label)]
    {
        if (self != nullptr && safeLabel != nullptr)
        {
            auto* doomed = safeLabel.getComponent();
            // The label is removed from the slider before deletion, so the slider keeps no pointer
            // to it.
            self->removeChildComponent (doomed);
            delete doomed;
        }
    });
}

void InteractiveSlider::dismissInlineEditors()
{
    if (auto* capsule = inputCapsule.getComponent())
    {
        capsule->stopTimer();
        // The callbacks are cleared before deletion, so nothing in the capsule's teardown calls
        // back into the slider.
        capsule->onCommit = nullptr;
        capsule->onCancel = nullptr;
        capsule->onClosed = nullptr;
        capsule->setVisible (false);
        delete capsule;
    }
    inputCapsule = nullptr;

    // Counting down keeps the indices valid while children are removed. Every InlineEditLabel
    // child goes, including one waiting for its posted deletion, whose weak pointer then turns
    // null.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        if (auto* label = dynamic_cast<InlineEditLabel*> (getChildComponent (i)))
        {
            label->onEditorHide = nullptr;
            label->setVisible (false);
            removeChildComponent (label);
            delete label;
        }
    }
    inlineEditLabel = nullptr;
    inlineEditFocusKeeper.reset();

    // Ends with the caption shown, no entry open and no timer running.
    editing = false;
    labelPhase = idle;
    hideValueDisplay();
    stopTimer();
}
