/*
 * Animates modal dialogs in and out and lays out their message text. A host owns its content, and
 * each show or hide records a start time and a starting level. A 16 ms timer then eases the
 * content's alpha and the backdrop dim along a smoothstep curve until transitionMs has passed.
 * Hosts in one parent pass the dimming flag between them so only one paints the backdrop: a show
 * takes it from a dimming sibling, and a hide hands it to the frontmost sibling that is not
 * hiding. The message label rebuilds its text layout on resize, text change or colour change, and
 * paints it either centred or shifted by its scroll bar.
 */
#include "toolkit/ModalTransition.h"

#include "toolkit/Fonts.h"
#include "toolkit/UiClock.h"

namespace qorNIX::ui
{
namespace
{
float smoothstep (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}

// Clamps to 0..255 so a product slightly outside 0..1 cannot wrap the byte.
juce::uint8 alphaByte (float alpha) noexcept
{
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) std::lround (255.0f * alpha);
}
} // namespace

//==============================================================================
ModalTransitionHost::ModalTransitionHost (std::unique_ptr<juce::Component> contentToOwn)
    : content (std::move (contentToOwn))
{
}

ModalTransitionHost::~ModalTransitionHost()
{
    // The timer is switched off before the content goes, so no tick runs against a reset pointer.
    stopTimer();
    content.reset();
}

void ModalTransitionHost::startTransitionClock()
{
    // timerCallback measures progress from startMs, so each call restarts the transition at t = 0.
    startMs = UiClock::nowHiResMs();
    startTimer (16);
}

void ModalTransitionHost::beginShowTransition()
{
    if (auto* parent = getParentComponent())
    {
        for (auto* child : parent->getChildren())
        {
            auto* sibling = dynamic_cast<ModalTransitionHost*> (child);

            // If several siblings dim, all are switched off and the last one visited sets dimFrom.
            if (sibling == nullptr || sibling == this || ! sibling->dimming)
                continue;

            // The backdrop is already dark: carry its level on instead of stacking a second one.
            dimFrom = sibling->dim;
            sibling->dimming = false;
            sibling->repaint();
        }
    }

    // The first frame matches the level already on screen; the timer then raises the dim from
    // dimFrom to 1. Taking over at 0.6, t = 0.5 gives 0.6 + 0.4 * 0.5 = 0.8.
    dim = dimFrom;
    startTransitionClock();
}

void ModalTransitionHost::beginHideTransition (std::function<void()> onHiddenToRun)
{
    if (hiding)
        return;

    hiding = true;
    onHidden = std::move (onHiddenToRun);
    // The content fades from its current alpha, so a hide during a half-done show goes from 0.5 to
    // 0 instead of jumping to 1.
    contentAlphaFrom = content != nullptr ? content->getAlpha() : 0.0f;
    dimFrom = dim;

    // The walk runs from the last child, which is the frontmost, and hands the backdrop to the
    // first host that is not hiding. With no such sibling, this host keeps dimming and fades the
    // dim to 0.
    if (dimming)
    {
        if (auto* parent = getParentComponent())
        {
            for (int i = parent->getNumChildComponents(); --i >= 0;)
            {
                auto* sibling = dynamic_cast<ModalTransitionHost*> (parent->getChildComponent (i));

                if (sibling == nullptr || sibling == this || sibling->hiding)
                    continue;

                // The dialog beneath keeps the room dark; this one only fades its card.
                sibling->dimming = true;
                // Setting both dim and dimFrom makes the sibling paint the same level at once and,
                // if its own show is still running, ease on from here.
                sibling->dim = dim;
                sibling->dimFrom = dim;
                dimming = false;
                sibling->repaint();
                break;
            }
        }
    }

    if (content != nullptr)
        content->setEnabled (false);

    startTransitionClock();
}

void ModalTransitionHost::timerCallback()
{
    // Progress comes from the clock, not from a tick count, so late ticks do not stretch the fade.
    // The clamp makes an overrun land on exactly 1.
    const auto t = (float) juce::jlimit (0.0, 1.0, (UiClock::nowHiResMs() - startMs) / transitionMs);
    const auto e = smoothstep (t);

    if (content != nullptr)
        content->setAlpha (hiding ? (1.0f - e) * contentAlphaFrom : e);

    // A hide takes the dim from dimFrom to 0; a show takes it from dimFrom to 1.
    dim = hiding ? (1.0f - e) * dimFrom : dimFrom + (1.0f - dimFrom) * e;
    repaint();

    if (t < 1.0f)
        return;

    stopTimer();

    // A finished show has no callback to run.
    if (hiding && onHidden != nullptr)
    {
        // Taken out first: the callback usually deletes this host.
        auto callback = std::move (onHidden);
        // Cleared explicitly, since a moved-from std::function is only valid, not guaranteed
        // empty.
        onHidden = nullptr;
        callback();
    }
}

void ModalTransitionHost::paint (juce::Graphics& g)
{
    // Only the host holding the flag paints. Dim 0.5 gives 0.275, which is byte 70.
    if (dimming)
        g.fillAll (juce::Colours::black.withAlpha (alphaByte (dim * backdropOpacity)));
}

//==============================================================================
namespace
{
// Long words are split so they wrap at a character instead of running out of the label: the
// framework's layout breaks lines only at spaces.
juce::String breakOverlongWords (const juce::String& text, const juce::Font& font, float width)
{
    juce::String result;
    juce::String word;

    // A word that fits is copied whole. A longer one is cut into pieces as wide as fit, with a
    // newline after each full piece. Every piece takes at least one character, so a glyph wider
    // than width still moves on.
    auto flushWord = [&]
    {
        if (word.isEmpty())
            return;

        if (font.getStringWidthFloat (word) <= width)
        {
            result += word;
            word.clear();
            return;
        }

        juce::String piece;

        for (auto p = word.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            // With width 30 and 10-pixel glyphs, "abcdefg" becomes "abc\ndef\ng".
            if (piece.isNotEmpty() && font.getStringWidthFloat (piece + juce::String::charToString (c)) > width)
            {
                result += piece + "\n";
                piece.clear();
            }

            piece += c;
        }

        result += piece;
        word.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Whitespace is kept, so the layout's own breaks at spaces and any newlines in the text
        // stay where they were.
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            flushWord();
            result += c;
        }
        else
        {
            word += c;
        }
    }

    flushWord();
    return result;
}
} // namespace

ModalMessageLabel::ModalMessageLabel()
{
    setEditable (false, false, false);
    setWantsKeyboardFocus (false);

    scrollBar.addListener (this);
    scrollBar.setSingleStepSize (20.0);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    addChildComponent (scrollBar);
}

ModalMessageLabel::~ModalMessageLabel()
{
    scrollBar.removeListener (this);
}

juce::TextLayout ModalMessageLabel::makeLayout (int width) const
{
    // The gap is always reserved, so the wrap does not change when the bar appears. The clamp
    // keeps a zero-width label laid out.
    const auto layoutWidth = (float) juce::jmax (width - scrollBarGap, 1);
    // The same mapped font measures the breaks and draws the text, so each piece fits what is
    // drawn.
    const auto font = withEmbeddedTypeface (getFont());

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byChar);
    text.append (breakOverlongWords (getText(), font, layoutWidth), font, findColour (juce::Label::textColourId));

    juce::TextLayout result;
    // The height is effectively unbounded, so every line is laid out and counted.
    result.createLayout (text, layoutWidth, 10000000.0f);
    return result;
}

int ModalMessageLabel::computeTextHeight (int width) const
{
    return (int) std::ceil (makeLayout (width).getHeight()) + 4;
}

void ModalMessageLabel::refreshLayout()
{
    const auto w = getWidth();
    const auto h = getHeight();

    layout = makeLayout (w);
    const auto textHeight = (double) layout.getHeight();

    scrollBar.setBounds (w - 10, 0, 10, h);
    // The range is the text height plus 4, never less than the view, so short text leaves nothing
    // to scroll. With h 100 and text 180, the range is 0..184 and the bar shows.
    scrollBar.setRangeLimits (0.0, juce::jmax (textHeight + 4.0, (double) h));
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), (double) h);
    scrollBar.setVisible (textHeight + 4.0 > (double) h);
    repaint();
}

void ModalMessageLabel::resized()
{
    refreshLayout();
}

void ModalMessageLabel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto textHeight = layout.getHeight();

    g.reduceClipRegion (0, 0, juce::jmax (w - scrollBarGap, 0), h);

    // Scrolled text is shifted up by the offset. Otherwise it is centred, and pinned to the top if
    // it is taller than the label.
    const auto y = scrollBar.isVisible() ? -(float) scrollBar.getCurrentRangeStart()
                                         : juce::jmax (((float) h - textHeight) / 2.0f, 0.0f);
    layout.draw (g, { 0.0f, y, (float) juce::jmax (w - scrollBarGap, 1), textHeight });
}

void ModalMessageLabel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! scrollBar.isVisible())
    {
        juce::Label::mouseWheelMove (e, wheel);
        return;
    }

    // A notched deltaY of 0.1 moves the view 14 pixels toward the top.
    const auto step = wheel.isSmooth ? 512.0 : 140.0;
    scrollBar.setCurrentRangeStart (scrollBar.getCurrentRangeStart() - (double) wheel.deltaY * step);
    repaint();
}

void ModalMessageLabel::textWasChanged()
{
    // New text starts at the top.
    scrollBar.setCurrentRangeStart (0.0);
    refreshLayout();
}

void ModalMessageLabel::colourChanged()
{
    // The text colour is baked into the attributed string, so the layout must be rebuilt.
    refreshLayout();
}

void ModalMessageLabel::scrollBarMoved (juce::ScrollBar*, double)
{
    repaint();
}
} // namespace qorNIX::ui
