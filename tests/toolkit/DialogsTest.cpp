/*
 * Tests the embedded modal dialogs: confirm and preset-name cards shown as overlays inside a
 * window, the scrolling message label they use, and the showEmbedded launcher. A fake editor
 * stands in for the window. It owns its overlays in a stack, registers each with the test clock as
 * a timer, and gives it focus, so advancing the clock drives the fade-in, fade-out and removal the
 * tests check. Each launch takes three things: a factory for the content, a wiring step that
 * connects buttons to a finish function, and a result callback. The tests check that each dialog
 * answers exactly once, that keys are taken or passed on, that stacked dialogs share one dim, and
 * that a missing window or content does nothing.
 */
#include "support/GuiTestKit.h"
#include "toolkit/Dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using QorDialog::ConfirmContent;
using QorDialog::EmbeddedDialogHost;
using QorDialog::PresetNameContent;

namespace
{
// A window with the overlay stack the launcher needs; hosts tick on the test clock.
struct FakeEditor : juce::Component
{
    explicit FakeEditor (testkit::TestClock& c) : clock (c) { setSize (848, 640); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    // Counts clicks that reach the window itself, so a test can show that an overlay blocks them.
    void mouseDown (const juce::MouseEvent&) override { ++clicksBeneath; }

    // Ignores a null host. Otherwise it takes ownership, adds the host in front of every other
    // child, and fills the window with it. It then registers the host as a timer on the test clock
    // and gives it keyboard focus. The host must also derive from juce::Timer.
    juce::Component* pushOverlay (std::unique_ptr<juce::Component> host)
    {
        if (host == nullptr)
            return nullptr;

        auto* h = host.get();
        overlays.push_back (std::move (host));
        addAndMakeVisible (h, -1);
        h->setBounds (getLocalBounds());
        clock.addTimer (*dynamic_cast<juce::Timer*> (h));
        h->grabKeyboardFocus();
        return h;
    }

    // Ignores a pointer that is not in the stack. The order matters. The timer stops first. The
    // look, which in these tests is the content's dialogLook, is detached next, and the result
    // callback is cleared so none fires during teardown. Only then is the host removed and
    // destroyed, and the removal counted.
    void removeOverlay (juce::Component* h)
    {
        const auto it = std::find_if (overlays.begin(), overlays.end(), [h] (auto& o) { return o.get() == h; });
        if (it == overlays.end())
            return;

        clock.removeTimer (*dynamic_cast<juce::Timer*> (h));
        h->setLookAndFeel (nullptr);
        if (auto* dialogHost = dynamic_cast<EmbeddedDialogHost*> (h))
            dialogHost->setResultCallback ({});
        removeChildComponent (h);
        overlays.erase (it);
        ++removed;
    }

    // overlays.at throws on a bad index, and the cast yields null for an overlay that is not a
    // dialog host.
    EmbeddedDialogHost* host (size_t i) const { return dynamic_cast<EmbeddedDialogHost*> (overlays.at (i).get()); }

    testkit::TestClock& clock;
    std::vector<std::unique_ptr<juce::Component>> overlays;
    int removed = 0;
    int clicksBeneath = 0;
};

struct Answers
{
    std::vector<int> results;
    juce::String text;
};

// Confirm finishes with 1 and cancel with 0. The host takes the content's dialogLook, which the
// first fixture test checks.
void wireConfirm (ConfirmContent* content, EmbeddedDialogHost* host, std::function<void (int)> finish)
{
    content->confirmButton.onClick = [finish] { finish (1); };
    content->cancelButton.onClick = [finish] { finish (0); };
    host->setLookAndFeel (&content->dialogLook);
}

// When keptFinish is given, it receives a copy of the finish function, so a test can call it later
// from outside the host. An empty cancelText gives a dialog with a single button.
void askConfirm (FakeEditor* editor, Answers& answers, const juce::String& cancelText = "Cancel",
                 std::function<void (int)>* keptFinish = nullptr)
{
    QorDialog::showEmbedded<ConfirmContent> (
        editor,
        [cancelText] { return std::make_unique<ConfirmContent> ("Delete", "Delete this preset?", "Delete", cancelText); },
        [keptFinish] (ConfirmContent* content, EmbeddedDialogHost* host, std::function<void (int)> finish)
        {
            if (keptFinish != nullptr)
                *keptFinish = finish;
            wireConfirm (content, host, finish);
        },
        [&answers] (ConfirmContent*, int result) { answers.results.push_back (result); });
}

// Return in the field also finishes with 1. The result callback reads the field's text while the
// content still exists.
void askName (FakeEditor* editor, Answers& answers)
{
    QorDialog::showEmbedded<PresetNameContent> (
        editor,
        [] { return std::make_unique<PresetNameContent> ("Save", "Name your preset", "My Chorus"); },
        [] (PresetNameContent* content, EmbeddedDialogHost* host, std::function<void (int)> finish)
        {
            content->confirmButton.onClick = [finish] { finish (1); };
            content->cancelButton.onClick = [finish] { finish (0); };
            content->onReturn = [finish] { finish (1); };
            host->setLookAndFeel (&content->dialogLook);
        },
        [&answers] (PresetNameContent* content, int result)
        {
            answers.results.push_back (result);
            answers.text = content->textField.getText();
        });
}

struct DialogFixture : ::testing::Test
{
    testkit::TestClock clock;
    // Declared after clock, because the editor keeps a reference to it.
    FakeEditor editor { clock };
    Answers answers;
};
} // namespace

//==============================================================================
TEST (ConfirmContentTest, ButtonsAndHeightFollowTheTexts)
{
    // An empty confirm text falls back to OK, and an empty cancel text hides that button. The card
    // is 480 x 180, and a lone 128-pixel button sits at (480 - 128) / 2 = 176.
    ConfirmContent single ("Notice", "Saved.", "", "");
    EXPECT_EQ (single.confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (single.cancelButton.isVisible());
    EXPECT_EQ (single.getBounds(), juce::Rectangle<int> (0, 0, 480, 180));
    EXPECT_EQ (single.confirmButton.getBounds(), juce::Rectangle<int> (176, 126, 128, 32));

    ConfirmContent pair ("Delete", "Delete it?", "Delete", "Cancel");
    EXPECT_EQ (pair.confirmButton.getButtonText(), "DELETE");
    EXPECT_EQ (pair.cancelButton.getButtonText(), "CANCEL");
    EXPECT_TRUE (pair.cancelButton.isVisible());
    // Two 128-pixel buttons with a 20-pixel gap span 276. Confirm starts at (480 - 276) / 2 = 102,
    // and cancel at 102 + 148 = 250.
    EXPECT_EQ (pair.confirmButton.getX(), (480 - 276) / 2);
    EXPECT_EQ (pair.cancelButton.getX(), (480 - 276) / 2 + 148);

    juce::StringArray lines;
    for (int i = 0; i < 30; ++i)
        lines.add ("Line " + juce::String (i));
    ConfirmContent tall ("Report", lines.joinIntoString ("\n"), "", "");
    // Thirty lines would be taller than the cap, so the card stops at 360 and the message scrolls.
    EXPECT_EQ (tall.getHeight(), 360);
    EXPECT_TRUE (tall.messageLabel.isScrollBarShown());
    EXPECT_FALSE (single.messageLabel.isScrollBarShown());
}

TEST (ModalMessageLabelTest, ScrollsOnlyWhenTheTextOverflows)
{
    qorNIX::ui::ModalMessageLabel label;
    label.setFont (makeMontserratMediumFontNoFallback (15.0f));
    label.setText ("Short", juce::dontSendNotification);
    label.setSize (300, 100);
    EXPECT_FALSE (label.isScrollBarShown());

    testkit::DesktopWindow window (label);
    testkit::Mouse mouse (window);
    // Short text leaves nothing to scroll, so the wheel leaves the range at 0.
    mouse.wheel ({ 100, 50 }, -1.0f);
    EXPECT_EQ (label.getScrollBar().getCurrentRangeStart(), 0.0);

    juce::StringArray lines;
    for (int i = 0; i < 20; ++i)
        lines.add ("Line " + juce::String (i));
    label.setText (lines.joinIntoString ("\n"), juce::dontSendNotification);
    ASSERT_TRUE (label.isScrollBarShown());
    EXPECT_EQ (label.getScrollBar().getBounds(), juce::Rectangle<int> (290, 0, 10, 100));
    // Twenty lines overflow 100 pixels. The bar is 10 wide on the right edge, and its range runs
    // to the text height plus 4.
    EXPECT_NEAR (label.getScrollBar().getMaximumRangeLimit(), label.getTextHeight() + 4.0, 0.01);

    mouse.wheel ({ 100, 50 }, -0.5f); // a notch down moves 70 pixels
    EXPECT_NEAR (label.getScrollBar().getCurrentRangeStart(), 70.0, 0.01);

    // New text starts at the top again.
    label.setText (lines.joinIntoString (" \n"), juce::dontSendNotification);
    EXPECT_EQ (label.getScrollBar().getCurrentRangeStart(), 0.0);
}

TEST (ModalMessageLabelTest, WrapsAWordLongerThanTheLine)
{
    qorNIX::ui::ModalMessageLabel label;
    label.setFont (makeMontserratMediumFontNoFallback (15.0f));
    label.setText ("Overwrite " + juce::String::repeatedString ("X", 80) + "?", juce::dontSendNotification);
    label.setSize (214, 400);

    const auto oneLine = makeMontserratMediumFontNoFallback (15.0f).getHeight();
    // The 80-character word has to break, so the text is taller than three lines at width 214.
    EXPECT_GT (label.computeTextHeight (214), (int) (3 * oneLine));

    // Nothing is drawn in the strip kept for the scroll bar: the text really wrapped.
    const auto image = testkit::render (label);
    const auto ink = testkit::inkBounds (image, juce::Colours::transparentBlack);
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_LE (ink.getRight(), 200);
}

//==============================================================================
TEST_F (DialogFixture, DoubleClickAndAKeyGiveOneAnswer)
{
    testkit::DesktopWindow window (editor);
    testkit::Mouse mouse (window);
    std::function<void (int)> finish;
    askConfirm (&editor, answers, "Cancel", &finish);

    ASSERT_EQ (editor.overlays.size(), 1u);
    auto* host = editor.host (0);
    // The host takes the content's look, and the card is centred in the window.
    auto* content = dynamic_cast<ConfirmContent*> (host->getContent());
    EXPECT_EQ (&host->getLookAndFeel(), &content->dialogLook);
    EXPECT_EQ (content->getBounds().getCentre(), editor.getLocalBounds().getCentre());

    // Alpha is 0.5 at 125 ms and full by 325 ms.
    clock.advance (125);
    EXPECT_NEAR (content->getAlpha(), 0.5f, 0.01f);
    clock.advance (200);
    EXPECT_FLOAT_EQ (content->getAlpha(), 1.0f);

    mouse.click ({ 5, 5 }); // beside the card: the window beneath gets nothing
    EXPECT_EQ (editor.clicksBeneath, 0);
    EXPECT_TRUE (answers.results.empty());

    const auto confirm = testkit::centreIn (content->confirmButton, editor);
    // A double click, Return, Escape and a late finish (0) all follow the first click. Only its
    // answer, 1, is recorded, after which the host hides and the content is disabled.
    mouse.doubleClick (confirm);
    window.pressKey (testkit::makeKey (juce::KeyPress::returnKey));
    window.pressKey (testkit::makeKey (juce::KeyPress::escapeKey));
    finish (0); // a late path straight to the launcher, past the host's own guard
    EXPECT_EQ (answers.results, std::vector<int> ({ 1 }));
    EXPECT_TRUE (host->isHiding());
    EXPECT_FALSE (content->isEnabled());

    // The fade-out mirrors the fade-in. Afterwards the overlay has been removed once, and there is
    // still one answer.
    clock.advance (125);
    EXPECT_NEAR (content->getAlpha(), 0.5f, 0.01f);
    clock.advance (200);
    EXPECT_TRUE (editor.overlays.empty());
    EXPECT_EQ (editor.removed, 1);
    EXPECT_EQ (answers.results.size(), 1u);
}

TEST_F (DialogFixture, KeysAnswerAndAreIgnoredWhileHiding)
{
    struct Case
    {
        juce::KeyPress key;
        bool consumed;
        std::vector<int> results;
    };
    // Escape answers 0, and Return answers 1 with or without Ctrl. A letter is not consumed and
    // answers nothing.
    const Case cases[] = {
        { testkit::makeKey (juce::KeyPress::escapeKey), true, { 0 } },
        { testkit::makeKey (juce::KeyPress::returnKey), true, { 1 } },
        { testkit::makeKey (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier), true, { 1 } },
        { testkit::makeKey ('a'), false, {} },
    };

    for (const auto& c : cases)
    {
        Answers a;
        askConfirm (&editor, a);
        auto* host = editor.host (editor.overlays.size() - 1);
        EXPECT_EQ (testkit::pressKey (*host, c.key), c.consumed) << c.key.getTextDescription();
        EXPECT_EQ (a.results, c.results) << c.key.getTextDescription();

        if (host->isHiding())
        {
            // During the fade-out every key is swallowed and nothing more is answered.
            EXPECT_TRUE (testkit::pressKey (*host, testkit::makeKey ('a')));
            EXPECT_TRUE (testkit::pressKey (*host, testkit::makeKey (juce::KeyPress::escapeKey)));
            EXPECT_EQ (a.results, c.results);
        }
        // Advancing 300 ms lets this dialog finish fading out before the next case opens one.
        clock.advance (300);
        a.results.clear();
    }
}

TEST_F (DialogFixture, PlainReturnPassesWhenTheContentDoesNotTakeIt)
{
    struct Notice : QorDialog::QorModalContent
    {
        Notice() { setSize (200, 100); }
        // Refusing Return lets a plain Return pass through unconsumed with no answer, while
        // Ctrl+Return still confirms with 1. The wiring step is null here.
        bool acceptsReturnKey() const override { return false; }
    };

    std::vector<int> results;
    QorDialog::showEmbedded<Notice> (
        &editor, [] { return std::make_unique<Notice>(); }, nullptr,
        [&results] (Notice*, int r) { results.push_back (r); });

    auto* host = editor.host (0);
    EXPECT_FALSE (testkit::pressKey (*host, testkit::makeKey (juce::KeyPress::returnKey)));
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (testkit::pressKey (*host, testkit::makeKey (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (results, std::vector<int> ({ 1 }));
}

TEST_F (DialogFixture, PresetNameReturnSavesTheTypedNameAndEscapeCancels)
{
    testkit::DesktopWindow window (editor);

    askName (&editor, answers);
    auto* content = dynamic_cast<PresetNameContent*> (editor.host (0)->getContent());
    // The card is 640 wide and 224 high, with the SAVE button at (182, 170).
    EXPECT_EQ (content->getBounds().getWidth(), 640);
    EXPECT_EQ (content->getHeight(), 224);
    EXPECT_EQ (content->confirmButton.getButtonText(), "SAVE");
    EXPECT_EQ (content->confirmButton.getBounds(), juce::Rectangle<int> (182, 170, 128, 32));

    // The field is a rounded dark pill that shows a white ring only while it has the focus.
    const auto fieldEdge = [&]
    {
        const auto image = testkit::render (*content);
        const auto f = content->textField.getBounds();
        return testkit::pixel (image, f.getCentreX(), f.getY());
    };
    EXPECT_TRUE (testkit::near (fieldEdge(), juce::Colour (0xff2d2d2d), 24)) << fieldEdge().toString();
    window.focus (&content->textField);
    EXPECT_TRUE (testkit::near (fieldEdge(), juce::Colours::white, 60)) << fieldEdge().toString();

    content->textField.setText ("Wide", false);
    window.pressKey (testkit::makeKey (juce::KeyPress::returnKey));
    testkit::pumpMessages(); // the field's own Return notice arrives as a posted message
    EXPECT_EQ (answers.results, std::vector<int> ({ 1 }));
    EXPECT_EQ (answers.text, "Wide");
    // Advancing 300 ms removes the first dialog, so host (0) below is the new one.
    clock.advance (300);

    Answers second;
    askName (&editor, second);
    window.focus (&dynamic_cast<PresetNameContent*> (editor.host (0)->getContent())->textField);
    window.pressKey (testkit::makeKey (juce::KeyPress::escapeKey));
    testkit::pumpMessages();
    EXPECT_EQ (second.results, std::vector<int> ({ 0 }));
}

TEST_F (DialogFixture, StackedDialogsShareOneDim)
{
    // Black at 0.55 over white leaves 115; two layers would leave 52.
    auto backdrop = [this] { return testkit::pixel (testkit::render (editor), 5, 5).getRed(); };

    askConfirm (&editor, answers);
    clock.advance (300);
    EXPECT_NEAR (backdrop(), 115, 2);

    Answers second;
    askConfirm (&editor, second, "");
    auto* first = editor.host (0);
    // The second dialog takes over dimming at full strength, and the backdrop stays at 115, so the
    // two dims never stack.
    auto* top = editor.host (1);
    EXPECT_FALSE (first->isDimming());
    EXPECT_TRUE (top->isDimming());
    EXPECT_FLOAT_EQ (top->getDim(), 1.0f);
    clock.advance (100);
    EXPECT_NEAR (backdrop(), 115, 2);

    // Closing the top dialog hands the dim back without a flash.
    testkit::pressKey (*top, testkit::makeKey (juce::KeyPress::escapeKey));
    EXPECT_TRUE (first->isDimming());
    EXPECT_FALSE (top->isDimming());
    clock.advance (100);
    EXPECT_NEAR (backdrop(), 115, 2);
    clock.advance (200);
    ASSERT_EQ (editor.overlays.size(), 1u);
    EXPECT_NEAR (backdrop(), 115, 2);

    testkit::pressKey (*first, testkit::makeKey (juce::KeyPress::escapeKey));
    clock.advance (125);
    // With no dialog left, the dim fades from 140 below white to none. Halfway, at 125 ms, the red
    // channel is 255 - 140 * 0.5 = 185.
    EXPECT_NEAR (backdrop(), 255 - 140 * 0.5, 3);
    clock.advance (200);
    EXPECT_TRUE (editor.overlays.empty());
    EXPECT_EQ (second.results, std::vector<int> ({ 0 }));
    EXPECT_EQ (answers.results, std::vector<int> ({ 0 }));
}

TEST_F (DialogFixture, NothingHappensWithoutAWindowOrAContent)
{
    bool called = false;
    auto onResult = [&called] (ConfirmContent*, int) { called = true; };

    // The cast gives the null pointer the editor's type for the launcher. A null window and a
    // factory that returns null each end the launch with no overlay and no result.
    QorDialog::showEmbedded<ConfirmContent> (static_cast<FakeEditor*> (nullptr),
                                             [] { return std::make_unique<ConfirmContent> ("a", "b", "", ""); },
                                             nullptr, onResult);
    QorDialog::showEmbedded<ConfirmContent> (&editor, [] { return std::unique_ptr<ConfirmContent>(); }, nullptr, onResult);
    EXPECT_TRUE (editor.overlays.empty());
    EXPECT_FALSE (called);
}

TEST (DialogLaunch, AnAnswerAfterTheWindowWentAwayDoesNothing)
{
    testkit::TestClock clock;
    auto editor = std::make_unique<FakeEditor> (clock);
    Answers answers;
    std::function<void (int)> keptFinish;

    // The wiring step only keeps finish and connects nothing else.
    QorDialog::showEmbedded<ConfirmContent> (
        editor.get(),
        [] { return std::make_unique<ConfirmContent> ("a", "b", "", "Cancel"); },
        [&keptFinish] (ConfirmContent*, EmbeddedDialogHost*, std::function<void (int)> finish) { keptFinish = finish; },
        [&answers] (ConfirmContent*, int r) { answers.results.push_back (r); });

    // Timers are unregistered before the editor destroys its overlays, so the clock keeps no
    // pointer to a destroyed host. Calling finish (1) afterwards must not reach the result
    // callback.
    for (auto& o : editor->overlays)
        clock.removeTimer (*dynamic_cast<juce::Timer*> (o.get()));
    editor.reset();

    keptFinish (1);
    EXPECT_TRUE (answers.results.empty());
}
