#pragma once

#include "toolkit/EntryFocusKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class InteractiveSlider;

// Called as an entry closes: when it held the keyboard focus (or the focus is with no component)
// and its window holds the system focus, the nearest ancestor that takes keyboard focus (the
// window) gets it, so the window's keys answer at once without a click into it.
void returnKeyboardFocusToWindow (juce::Component& entryOrOwner);

// A small floating text field for typing a value over a control's caption label. It paints
// nothing itself but its text editor and, when given one, a plate under it; it fades in and out,
// and closes on Return, Escape, loss of focus or a press anywhere outside it. It deletes itself
// at the end of its fade-out.
class InlineInputCapsule : public juce::Component,
                           public juce::Timer
{
public:
    InlineInputCapsule();
    ~InlineInputCapsule() override;

    std::function<void (const juce::String&)> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onClosed;

    enum State { fadingIn = 0, open = 1, closing = 2 };

    // Places the capsule in `parent` centred over `labelBounds` (in the parent's coordinates), or
    // moved in as far as needed to stay inside `limits` when those are not empty; listens to
    // presses anywhere in the process and takes the keyboard focus.
    void show (juce::Component& parent, juce::Rectangle<int> labelBounds, juce::Colour textColour, const juce::Font& font,
               juce::Rectangle<int> limits = {});

    void commit();
    void cancel();

    int getState() const noexcept { return state; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    // Used as a process-wide mouse listener: a press outside the capsule commits.
    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    int fadeInMs = 50;
    int fadeOutMs = 50;
    // Filled under the text when not transparent (the slider's text-box background colour).
    juce::Colour plateColour;

private:
    void close (bool committing);
    void stopListeningToDesktop();

    juce::TextEditor editor;
    std::unique_ptr<EntryFocusKeeper> focusKeeper;
    int state = open;
    juce::uint32 phaseStartMs = 0;
    bool listeningToDesktop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineInputCapsule)
};

// The one slider of the window: a framework slider without a text box whose value is shown only
// while it is used, either in a linked caption label (which swaps its caption for the value) or
// drawn over the control and faded out after release. A double-click opens typed entry of a
// value. Value text and parsing follow built-in rules (filter "OFF" ends, percent, decimals)
// unless the owner installs a formatter and parser. Message thread only.
class InteractiveSlider : public juce::Slider,
                          public juce::Timer
{
public:
    InteractiveSlider();
    ~InteractiveSlider() override;

    // Caption label phases.
    enum LabelPhase
    {
        idle = 0,
        captionFadingOut = 1,
        valueFadingIn = 2,
        valueHeld = 3,
        valueHoldAfterRelease = 4,
        valueFadingOut = 5,
        captionFadingIn = 6
    };

    // The transparent label laid over a control without a caption label while a value is typed.
    class InlineEditLabel : public juce::Label
    {
    public:
        InlineEditLabel (juce::Colour textColour, float fontHeight, const juce::String& fontFamily, int fontStyle);

        class InlineConfirmTextEditor : public juce::TextEditor
        {
        public:
            std::function<void()> onConfirm;
            void returnPressed() override;
        };

        juce::Colour textColour;
        float fontHeight;
        juce::String fontFamily;
        int fontStyle;

    protected:
        juce::TextEditor* createEditorComponent() override;
    };

    //==============================================================================
    // Set-up by the owner
    void setValueLabel (juce::Label* label);
    void setWholeNumberDisplay();
    void setTextFromValueFunction (std::function<juce::String (double)> function);
    void setValueFromTextFunction (std::function<double (const juce::String&)> function);
    void setFastLabelFades();
    void setOnMouseDown (std::function<void (const juce::MouseEvent&)> function);
    void setOnMouseUp (std::function<void()> function);

    // Closes every open inline entry at once, without applying it.
    void dismissInlineEditors();

    bool showValue = true;
    bool percentDisplay = false;
    float dragScale = 1.0f;
    float valueFontHeight = 26.0f;
    juce::String valueFontFamily { "Jost" };
    int valueFontStyle = juce::Font::bold;
    // Where a value typed over the caption label may sit, in the label's parent's coordinates: an
    // entry wider than its caption is moved in rather than run over what borders it. Empty: anywhere.
    juce::Rectangle<int> entryLimits;

    int captionFadeOutMs = 100;
    int valueFadeInMs = 50;
    int valueHoldMs = 2500;
    int valueFadeOutMs = 100;
    int captionFadeInMs = 50;

    // Pixels for a full-range drag without / with Shift (before dragScale).
    int dragExtentPx[2] = { 500, 4000 };

    //==============================================================================
    // State, read by the owner and by tests
    float getValueAlpha() const noexcept { return valueAlpha; }
    int getLabelPhase() const noexcept { return labelPhase; }
    bool isEditing() const noexcept { return editing; }
    bool isValueFadeStarted() const noexcept { return valueFadeStarted; }
    juce::Label* getValueLabel() const noexcept { return captionLabel.getComponent(); }
    const juce::String& getCaptionText() const noexcept { return captionText; }
    InlineInputCapsule* getInputCapsule() const noexcept { return inputCapsule.getComponent(); }
    InlineEditLabel* getInlineEditLabel() const noexcept { return inlineEditLabel.getComponent(); }

    // The value font: Jost Black, Montserrat Bold / Medium or a framework font of the family.
    juce::Font getValueFont() const;
    // Where the value text is drawn and the inline edit label sits.
    juce::Rectangle<int> getValueArea() const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerCallback() override;

private:
    enum class FilterKind { none, highPass, lowPass };
    FilterKind getFilterKind() const;

    void applyDragExtent (const juce::ModifierKeys& mods);
    void beginValueDisplay();
    // Label text (when not empty) and opacity, value hidden, then the phase on the 16 ms timer.
    void startLabelPhase (const juce::String& text, float labelAlpha, bool isReleased, int phase);
    void enterPhase (int phase);
    void showValueNow();
    void hideValueDisplay();
    void startCaptionlessFade();
    void setLabelText (const juce::String& text);
    void setLabelAlpha (float alpha);

    void openInputCapsule();
    void setValueFromTypedText (const juce::String& text);
    void applyCommittedText (const juce::String& text);
    void cancelInputCapsule();
    void openInlineEditLabel();
    void confirmInlineEdit (InlineEditLabel& label);
    void inlineEditorHidden (InlineEditLabel& label);
    void deleteInlineEditLabelLater (InlineEditLabel& label);

    bool valueFadeStarted = false;
    juce::uint32 valueFadeStartMs = 0;
    juce::uint32 valueHoldStartMs = 0;
    float valueAlpha = 0.0f;
    bool editing = false;
    double editStartValue = 0.0;
    bool committed = false;
    bool mouseIsDown = false;
    int decimals = 2;
    bool wholeNumbers = false;
    std::function<juce::String (double)> textFromValue;
    std::function<double (const juce::String&)> valueFromText;
    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void()> onMouseUp;
    juce::Component::SafePointer<juce::Label> captionLabel;
    juce::String captionText;
    juce::Component::SafePointer<InlineEditLabel> inlineEditLabel;
    std::unique_ptr<EntryFocusKeeper> inlineEditFocusKeeper;
    int labelPhase = idle;
    juce::uint32 phaseStartMs = 0;
    bool released = false;
    juce::Component::SafePointer<InlineInputCapsule> inputCapsule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
