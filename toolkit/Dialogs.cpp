/*
 * Builds the dialog cards drawn inside the window and the host that carries one of them. Shared
 * helpers give every card the same header row, message font and button styling, and
 * layoutHeaderRow splits the first row between a fixed label and the title. Each card builds its
 * children and picks its own size in the constructor; resized then derives every child's bounds
 * from that size. EmbeddedDialogHost holds one card, centres it, and maps Escape and Return to 0
 * and 1, which it hands to the function given through setResultCallback.
 */
#include "toolkit/Dialogs.h"

#include "toolkit/Fonts.h"
#include "toolkit/Palette.h"
#include "toolkit/PanelStyle.h"

namespace QorDialog
{
namespace
{
// Also measured in layoutHeaderRow, so the header label is exactly as wide as this text in the
// bold face.
const juce::String headerText { "qorNIX  |" };
const juce::Colour titleColour { 0xfff2f0e9 };

// Text is set with dontSendNotification so no label listener runs while a card is still being
// built.
void styleHeader (juce::Label& header, juce::Label& title, const juce::String& titleText)
{
    header.setText (headerText, juce::dontSendNotification);
    header.setFont (makeMontserratBoldFontNoFallback (16.0f));
    header.setColour (juce::Label::textColourId, titleColour);
    header.setJustificationType (juce::Justification::centredLeft);

    title.setText (titleText, juce::dontSendNotification);
    title.setFont (makeMontserratMediumFontNoFallback (16.0f));
    title.setColour (juce::Label::textColourId, titleColour);
    title.setJustificationType (juce::Justification::centredLeft);
}

// refreshLayout runs last so it sees both the new font and the new text.
void styleMessage (qorNIX::ui::ModalMessageLabel& label, const juce::String& message, float fontHeight)
{
    label.setFont (makeMontserratMediumFontNoFallback (fontHeight));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
    label.setText (message, juce::dontSendNotification);
    label.refreshLayout();
}

// Hover uses the fixed confirmHover colour instead of a tint, and all four corners are rounded by
// 12 pixels.
void styleDialogButton (BarButton& button, const juce::String& text)
{
    button.setButtonText (text.toUpperCase());
    button.setFont (makeMontserratMediumFontNoFallback (15.0f));
    button.hideOutline();
    button.setBrightText (true);
    button.setPanelStyle();
    button.hoverTint = false;
    button.customHover = true;
    button.hoverColour = Palette::confirmHover;
    button.setCornerRadiusForCorners (12.0f, true, true, true, true);
}

// Header and title share the first row: the maker's name as wide as it needs, the title after it.
void layoutHeaderRow (juce::Label& header, juce::Label& title, int width, int top)
{
    // Example: width 480, top 40 gives rowH 28 and inner 456; the header gets its measured width
    // plus 10 (capped at 456), the title the rest. jmax keeps sizes at zero on tiny cards.
    const auto rowH = juce::jmax (top - 12, 0);
    const auto inner = juce::jmax (width - 24, 0);
    const auto headerW = juce::jmin (inner, measureTextWidth (headerText, makeMontserratBoldFontNoFallback (16.0f)) + 10);

    header.setBounds (12, 6, headerW, rowH);
    title.setBounds (12 + headerW, 6, inner - headerW, rowH);
}

// Two buttons 128 wide placed 148 apart leave a 20 pixel gap and span 276 pixels together.
constexpr int buttonW = 128;
constexpr int buttonH = 32;
constexpr int buttonPitch = 148;
} // namespace

// Laid out on one line with a huge maximum width so nothing is curtailed; the bounding box ignores
// whitespace, and ceil rounds a fractional width up.
int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}

//==============================================================================
QorDialogLookAndFeel::QorDialogLookAndFeel()
{
    // Anything using this look that asks for the window background colour gets Palette::raised.
    setColour (juce::ResizableWindow::backgroundColourId, Palette::raised);
}

// Fills with the editor's own background colour, so the Palette::panel set on the text field shows
// through with 12 pixel corners.
void QorDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void QorDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The ring is drawn only while the editor or one of its children has keyboard focus; otherwise
    // no outline at all.
    if (! editor.hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 12.0f, 2.0f);
}

//==============================================================================
QorModalContent::QorModalContent()
{
    // The rounded panel leaves its corners unpainted, so the card must not claim to be opaque.
    setOpaque (false);
}

void QorModalContent::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    paintPanel (g, getLocalBounds().toFloat(), style);
}

//==============================================================================
ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
{
    styleHeader (headerLabel, titleLabel, title);
    styleMessage (messageLabel, message, 15.0f);
    styleDialogButton (confirmButton, confirmText.isEmpty() ? juce::String ("OK") : confirmText);
    styleDialogButton (cancelButton, cancelText.isEmpty() ? juce::String ("CANCEL") : cancelText);

    addAndMakeVisible (headerLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (confirmButton);
    // Added hidden and shown only for a non-empty cancelText; resized reads this visibility to
    // choose the one or two button layout.
    addChildComponent (cancelButton);
    cancelButton.setVisible (cancelText.isNotEmpty());

    // 452 matches the message width resized gives a 480 wide card (480 - 28); 112 leaves room for
    // header and buttons. A 40 pixel message gives 152, raised to 180; a 300 pixel one gives 412,
    // cut to 360.
    setSize (480, juce::jlimit (180, 360, messageLabel.computeTextHeight (452) + 112));
}

void ConfirmContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = juce::jmin (h, 40);

    layoutHeaderRow (headerLabel, titleLabel, w, top);
    // Example h 180: top 40, min(140, 80) - 12 = 68, so the message runs from y 46 to 114, above
    // the buttons at y 126.
    messageLabel.setBounds (14, top + 6, juce::jmax (w - 28, 0),
                            juce::jmax (juce::jmin (h - top, juce::jmax (h - 100, 0)) - 12, 0));

    const auto y = h - 54;

    if (cancelButton.isVisible())
    {
        // On a 480 wide card x is (480 - 276) / 2 = 102, so confirm sits at 102 and cancel at 250.
        const auto x = (w - (buttonPitch + buttonW)) / 2;
        confirmButton.setBounds (x, y, buttonW, buttonH);
        cancelButton.setBounds (x + buttonPitch, y, buttonW, buttonH);
    }
    else
    {
        confirmButton.setBounds ((w - buttonW) / 2, y, buttonW, buttonH);
    }
}

//==============================================================================
TextInputContent::TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
{
    styleHeader (headerLabel, titleLabel, title);
    styleMessage (messageLabel, message, 16.0f);

    // Single line, and Return never inserts a newline, so it reaches onReturnKey instead.
    textField.setMultiLine (false, false);
    textField.setReturnKeyStartsNewLine (false);
    // Return and Escape also travel on to the host, so Escape cancels while the field has the
    // focus; Return confirms through both paths and the launcher counts the first one only.
    textField.setEscapeAndReturnKeysConsumed (false);
    textField.setFont (makeMontserratMediumFontNoFallback (16.0f));
    textField.setJustification (juce::Justification::centred);
    textField.setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    textField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::highlightColourId, Palette::confirmHover.withAlpha ((juce::uint8) 0x42));
    textField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textField.setColour (juce::CaretComponent::caretColourId, Palette::confirmHover);

    // The field's scroll bars are private children; colour every one of them.
    std::function<void (juce::Component&)> colourScrollBars = [&] (juce::Component& c)
    {
        // Descends into every level of children, not only direct ones; the named std::function
        // captured by reference is what lets the lambda call itself.
        for (auto* child : c.getChildren())
        {
            if (auto* bar = dynamic_cast<juce::ScrollBar*> (child))
            {
                bar->setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
                bar->setColour (juce::ScrollBar::trackColourId, Palette::tile);
            }
            colourScrollBars (*child);
        }
    };
    colourScrollBars (textField);

    textField.setText (initialText, true);
    // onReturn is checked on every press, so it may be assigned after construction or stay empty.
    textField.onReturnKey = [this]
    {
        if (onReturn != nullptr)
            onReturn();
    };

    styleDialogButton (confirmButton, "OK");
    styleDialogButton (cancelButton, "CANCEL");

    addAndMakeVisible (headerLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (textField);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    setSize (640, 384);
}

// Header row, then the message and the field centred together in the room above the buttons.
void TextInputContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = juce::jmin (h, 48);

    layoutHeaderRow (headerLabel, titleLabel, w, top);

    const auto block = juce::jlimit (36, 48, messageLabel.computeTextHeight (w - 24) + 12);
    // Centres the message block plus 94 pixels (gap, field and space above the buttons) between
    // the header and the bottom. Example h 384, top 48, block 36: (384 - 48 - 36 - 94) / 2 = 103,
    // so y0 is 151 and the field sits at y 195.
    const auto y0 = top + juce::jmax ((h - top - block - 94) / 2, 0);

    messageLabel.setBounds (12, y0 + 6, juce::jmax (w - 24, 0), juce::jmax (block - 12, 0));
    textField.setBounds (24, y0 + block + 8, juce::jmax (w - 48, 0), 32);

    // On the 640 wide card x is (640 - 276) / 2 = 182.
    const auto x = (w - (buttonPitch + buttonW)) / 2;
    confirmButton.setBounds (x, h - 54, buttonW, buttonH);
    cancelButton.setBounds (x + buttonPitch, h - 54, buttonW, buttonH);
}

PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialName)
    : TextInputContent (title, message, initialName)
{
    // The new size relays out with the old 16 pixel font; the explicit resized() below recomputes
    // the message block after the font change, which alone would not move anything.
    setSize (640, 224);
    messageLabel.setFont (makeMontserratMediumFontNoFallback (15.0f));
    messageLabel.refreshLayout();
    confirmButton.setButtonText ("SAVE");
    resized();
}

//==============================================================================
EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<juce::Component> contentToOwn)
    : ModalTransitionHost (std::move (contentToOwn)), dialog (content.get())
{
    setOpaque (false);
    // Clicks on the host itself and on its children stop here, so clicks beside the card never
    // reach the window beneath.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    // The host can take focus to receive keys, but clicking it does not pull focus away from a
    // text field in the card.
    setMouseClickGrabsKeyboardFocus (false);

    if (dialog != nullptr)
    {
        addAndMakeVisible (dialog);
        // Starts invisible; showEmbedded fades it in through beginShowTransition.
        dialog->setAlpha (0.0f);
    }
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    // No key may answer while the card is being taken apart.
    resultCallback = nullptr;

    // The card's look dies with the card: let go of it first.
    if (auto* modal = dynamic_cast<QorModalContent*> (dialog))
        if (&getLookAndFeel() == &modal->dialogLook)
            setLookAndFeel (nullptr);
}

void EmbeddedDialogHost::setResultCallback (std::function<void (int)> callback)
{
    resultCallback = std::move (callback);
}

void EmbeddedDialogHost::resized()
{
    if (dialog == nullptr)
        return;

    auto w = dialog->getWidth();
    auto h = dialog->getHeight();

    // A card with no size yet is given 480 by 180, ConfirmContent's width and minimum height.
    if (w <= 0)
        w = 480;
    if (h <= 0)
        h = 180;

    dialog->setBounds (getLocalBounds().withSizeKeepingCentre (w, h));
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    // During the hide every key is swallowed and answers nothing, so no second answer starts and
    // no key reaches the window.
    if (isHiding())
        return true;

    int result = -1;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        result = 0;
    }
    else if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        auto* modal = dynamic_cast<QorModalContent*> (dialog);

        // A card that is not a QorModalContent answers only Ctrl+Return.
        if ((modal != nullptr && modal->acceptsReturnKey()) || key.getModifiers().isCtrlDown())
            result = 1;
    }

    // Unanswered keys return false so they travel on to the parents.
    if (result < 0)
        return false;

    // A copy is called, so the function survives even if the call clears resultCallback or removes
    // this host.
    if (auto callback = resultCallback)
        callback (result);

    return true;
}
} // namespace QorDialog
